#include "engine/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int error) { return std::strerror(error); }

bool fail(std::string& reason, std::string text) {
  reason = std::move(text);
  return false;
}

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // a write that makes no progress would loop forever
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes the rename itself durable. Some file systems cannot sync a folder
// (EINVAL); the rename still happened there, so that is not a failure.
bool syncFolder(const fs::path& folder, std::string& reason) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int openError = errno;
  if (fd < 0) return fail(reason, "cannot open folder " + folder.string() + " for fsync: " + errnoText(openError));
  const int syncError = ::fsync(fd) == 0 ? 0 : errno;
  const bool ok = syncError == 0 || syncError == EINVAL;
  if (!ok) reason = "fsync of folder " + folder.string() + " failed: " + errnoText(syncError);
  ::close(fd);
  return ok;
}

// Fills, syncs and closes the temporary file; empty result means success.
std::string writeTemp(int fd, const std::string& temp, const std::string& bytes) {
  std::string reason;
  if (!writeAll(fd, bytes)) reason = "write to " + temp + " failed: " + errnoText(errno);
  else if (::fsync(fd) != 0) reason = "fsync of " + temp + " failed: " + errnoText(errno);
  if (::close(fd) != 0 && reason.empty()) reason = "close of " + temp + " failed: " + errnoText(errno);
  return reason;
}

}  // namespace

bool replaceFileAtomically(const fs::path& target, const std::string& bytes, std::string& reason) {
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(reason, "cannot create folder " + folder.string() + ": " + ec.message());

  // mkostemp gives a name no other saver (another world, another process) is using.
  std::string temp = (folder / (target.filename().string() + ".tmp-XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  const int createError = errno;
  if (fd < 0) return fail(reason, "cannot create a temporary file in " + folder.string() + ": " + errnoText(createError));

  reason = writeTemp(fd, temp, bytes);
  if (reason.empty() && ::rename(temp.c_str(), target.c_str()) != 0) {
    const int renameError = errno;
    reason = "rename of " + temp + " over " + target.string() + " failed: " + errnoText(renameError);
  }
  if (!reason.empty()) {
    ::unlink(temp.c_str());
    return false;
  }
  return syncFolder(folder, reason);
}

}  // namespace engine

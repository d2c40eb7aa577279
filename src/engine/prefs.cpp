#include "engine/prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/atomic_file.h"
#include "engine/log.h"

// File format, version 1:
//
//   {
//     "version": 1,
//     "values": {
//       "HighScore": {"int": 42},
//       "VRK_appVolume": {"float": 0.75},
//       "Lunch Box": {"text": ""}
//     }
//   }
//
// Each value is an object with exactly one member whose name is its type, so
// a float that happens to be whole (3.0) still reads back as a float and an
// int never turns into one. Floats are written in the shortest decimal form
// that reads back to the same float; infinities and NaN, which JSON numbers
// cannot hold, are written as the strings "inf", "-inf" and "nan". A file of
// another version, or without a "values" object, is unreadable as a whole and
// is moved aside. A single value we cannot read (a missing member, the wrong
// JSON type, an int outside 32 bits) is dropped alone, so one bad key never
// costs the player the rest of the profile; the whole original file is then
// copied aside before the next save can leave that value out of it.

namespace engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr int kFormatVersion = 1;

std::string errnoText(int error) { return std::strerror(error); }

// ---- values <-> JSON -------------------------------------------------------

// The shortest decimal that reads back to the same float, as a double, so the
// file says 0.1 rather than 0.10000000149011612 whenever that is exact.
double plainFloat(float value) {
  char text[32];
  auto written = std::to_chars(text, text + sizeof text, value);
  double shortest = 0.0;
  std::from_chars(text, written.ptr, shortest);
  return static_cast<float>(shortest) == value ? shortest : static_cast<double>(value);
}

json encodeFloat(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return plainFloat(value);
}

json encodeValue(const Prefs::Value& value) {
  if (const int* i = std::get_if<int>(&value)) return {{"int", *i}};
  if (const float* f = std::get_if<float>(&value)) return {{"float", encodeFloat(*f)}};
  return {{"text", std::get<std::string>(value)}};
}

std::optional<int> decodeInt(const json& j) {
  if (!j.is_number_integer()) return std::nullopt;
  if (j.is_number_unsigned()) {
    auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(u);
  }
  auto i = j.get<std::int64_t>();
  if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(i);
}

std::optional<float> decodeFloat(const json& j) {
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<float>::infinity();
    if (s == "-inf") return -std::numeric_limits<float>::infinity();
    return std::nullopt;
  }
  if (!j.is_number()) return std::nullopt;
  // A finite number that overflows a float is not something we wrote.
  const float f = static_cast<float>(j.get<double>());
  if (std::isinf(f)) return std::nullopt;
  return f;
}

std::optional<Prefs::Value> decodeValue(const json& j) {
  if (!j.is_object() || j.size() != 1) return std::nullopt;
  const auto member = j.begin();
  const std::string& type = member.key();
  const json& raw = member.value();
  if (type == "int") {
    if (auto i = decodeInt(raw)) return Prefs::Value(*i);
  } else if (type == "float") {
    if (auto f = decodeFloat(raw)) return Prefs::Value(*f);
  } else if (type == "text" && raw.is_string()) {
    return Prefs::Value(raw.get<std::string>());
  }
  return std::nullopt;
}

// Throws json::type_error when a key or text is not valid UTF-8.
std::string encodeFile(const std::map<std::string, Prefs::Value>& values) {
  json doc = {{"version", kFormatVersion}, {"values", json::object()}};
  json& out = doc["values"];
  for (const auto& [key, value] : values) out[key] = encodeValue(value);
  return doc.dump(2) + "\n";
}

bool fail(std::string& reason, std::string text) {
  reason = std::move(text);
  return false;
}

// Fills `values` from the file's bytes, or says why it cannot. The keys whose
// values cannot be read are left out and named in `dropped`.
bool decodeFile(const std::string& bytes, std::map<std::string, Prefs::Value>& values,
                std::vector<std::string>& dropped, std::string& reason) {
  json doc = json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail(reason, "not valid JSON");
  if (!doc.is_object()) return fail(reason, "not a JSON object");
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer() || *version != kFormatVersion)
    return fail(reason, "unknown format version");
  auto stored = doc.find("values");
  if (stored == doc.end() || !stored->is_object()) return fail(reason, "no \"values\" object");
  for (const auto& [key, raw] : stored->items()) {
    auto value = decodeValue(raw);
    if (value) values[key] = std::move(*value);
    else dropped.push_back(key);
  }
  return true;
}

// ---- reading ---------------------------------------------------------------

enum class ReadResult { Ok, Missing, Failed };

ReadResult readWholeFile(const fs::path& path, std::string& bytes, std::string& reason) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // ENOTDIR: a folder on the way is a plain file, so there is nothing here to keep.
    if (error == ENOENT || error == ENOTDIR) return ReadResult::Missing;
    reason = "cannot open: " + errnoText(error);
    return ReadResult::Failed;
  }
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) { bytes.append(chunk, static_cast<size_t>(n)); continue; }
    const int error = n < 0 ? errno : 0;
    if (error == EINTR) continue;
    if (error != 0) reason = "cannot read: " + errnoText(error);
    break;
  }
  ::close(fd);
  return reason.empty() ? ReadResult::Ok : ReadResult::Failed;
}

// ---- moving a bad file aside -----------------------------------------------

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// "<name>.corrupt-<stamp>", then "-2", "-3", ... so an earlier copy is never replaced.
fs::path freeAsidePath(const fs::path& file) {
  const std::string base = file.filename().string() + ".corrupt-" + utcStamp();
  fs::path candidate = file.parent_path() / base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
    candidate = file.parent_path() / (base + "-" + std::to_string(n));
  return candidate;
}

// The file stays where it is until the next save writes it without the
// dropped values, so a run that ends before saving loses nothing either.
void copyAsideWithoutDropped(const fs::path& file, const std::string& bytes, const std::vector<std::string>& dropped,
                             size_t kept, Log& log) {
  std::string keys;
  for (const std::string& key : dropped) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
  const std::string what = "prefs: " + file.string() + ": dropped the unreadable value" +
                           (dropped.size() > 1 ? "s under " : " under ") + keys + " and kept the other " +
                           std::to_string(kept) + "; ";
  const fs::path aside = freeAsidePath(file);
  std::string reason;
  if (replaceFileAtomically(aside, bytes, reason))
    log.error(what + "copied the original to " + aside.string());
  else
    log.error(what + "could not copy the original to " + aside.string() + " (" + reason + ")");
}

// ---- leftovers of a save that was killed ---------------------------------

// A save takes milliseconds, so a temporary file this old belongs to no live
// saver, in this process or another.
constexpr auto kStrayTemporaryAge = std::chrono::minutes(1);
constexpr size_t kTemporarySuffixLength = 6;  // the XXXXXX that mkostemp fills in

bool isTemporaryOf(const fs::path& candidate, const fs::path& target) {
  const std::string prefix = target.filename().string() + ".tmp-";
  const std::string name = candidate.filename().string();
  return name.size() == prefix.size() + kTemporarySuffixLength && name.compare(0, prefix.size(), prefix) == 0;
}

void removeStrayTemporaries(const fs::path& target, Log& log) {
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (!isTemporaryOf(entry.path(), target) || !entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    const auto written = entry.last_write_time(ec);
    if (ec || now - written < kStrayTemporaryAge) continue;
    if (fs::remove(entry.path(), ec))
      log.info("prefs: removed " + entry.path().string() + ", left behind by a save that did not finish");
  }
}

fs::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return ".";
}

}  // namespace

// ---- Prefs -----------------------------------------------------------------

fs::path Prefs::defaultPath() {
  // A relative XDG_CONFIG_HOME is invalid by the XDG rules and would put the
  // file wherever the game happened to be started, so it is ignored.
  fs::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') config = xdg;
  else config = homeFolder() / ".config";
  return config / "torvane-clash" / "prefs.json";
}

bool Prefs::load(Log& log) {
  values_.clear();
  runOnly_.clear();
  if (file_.empty()) return true;
  removeStrayTemporaries(file_, log);
  std::string bytes, reason;
  switch (readWholeFile(file_, bytes, reason)) {
    case ReadResult::Missing: return true;
    case ReadResult::Ok: {
      std::vector<std::string> dropped;
      if (decodeFile(bytes, values_, dropped, reason)) {
        if (dropped.empty()) return true;
        copyAsideWithoutDropped(file_, bytes, dropped, values_.size(), log);
        return false;
      }
      values_.clear();
      break;
    }
    case ReadResult::Failed: break;
  }
  // Keep the bad file for the player (or a bug report) instead of letting the
  // next save replace it.
  const fs::path aside = freeAsidePath(file_);
  if (::rename(file_.c_str(), aside.c_str()) != 0) {
    const int renameError = errno;
    log.error("prefs: " + file_.string() + " cannot be read (" + reason + ") and could not be moved to " +
              aside.string() + " (" + errnoText(renameError) + "); starting with empty preferences");
    return false;
  }
  log.error("prefs: " + file_.string() + " cannot be read (" + reason + "); moved it to " + aside.string() +
            " and started with empty preferences");
  return false;
}

bool Prefs::save(Log* log) const {
  if (file_.empty()) return true;
  std::string bytes, reason;
  try {
    std::map<std::string, Value> stored = values_;
    for (const std::string& key : runOnly_) stored.erase(key);
    bytes = encodeFile(stored);
  } catch (const json::exception& e) {
    reason = std::string("a key or text is not valid UTF-8 (") + e.what() + ")";
  }
  if (reason.empty() && replaceFileAtomically(file_, bytes, reason)) return true;
  if (log) log->error("prefs: cannot save " + file_.string() + ": " + reason);
  return false;
}

int Prefs::getInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const int* i = std::get_if<int>(&it->second);
  return i ? *i : fallback;
}

// An int reads as a float too (a volume stored as 1 is 1.0); a float never
// reads as an int, since that would silently drop its fraction.
float Prefs::getFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const float* f = std::get_if<float>(&it->second)) return *f;
  if (const int* i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
  return fallback;
}

std::string Prefs::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const std::string* s = std::get_if<std::string>(&it->second);
  return s ? *s : fallback;
}

}  // namespace engine

#pragma once
// What a child process holds in memory, for tests that bound it.

#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace test_support {

// VmRSS of `pid` in KiB, from /proc; 0 when it cannot be read.
inline size_t residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  return 0;
}

// AddressSanitizer keeps freed memory aside for a while (256 MB by default),
// which would measure the sanitizer, not the server; a small quarantine still
// catches use after free. For children started after the call.
inline void keepSanitizerQuarantineSmall() {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string mine = options ? std::string(options) + ":" : "";
  setenv("ASAN_OPTIONS", (mine + "quarantine_size_mb=8:thread_local_quarantine_size_kb=256").c_str(), 1);
}

}  // namespace test_support

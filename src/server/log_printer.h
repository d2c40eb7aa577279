#pragma once
// Where the server's log lines go: stdout, as text ("[server] info: ...") or
// as one JSON object per line for log collectors. Each shard keeps its own
// engine::Log (they are not shared between threads) and hands its new lines
// here after every service pass; the printer writes whole lines under a lock,
// so lines from several shards never interleave.

#include <cstdio>
#include <mutex>
#include <string>

#include "engine/log.h"

namespace server {

class LogPrinter {
 public:
  enum class Format { Text, Json };

  explicit LogPrinter(Format format = Format::Text, std::FILE* out = stdout) : format_(format), out_(out) {}

  // Writes and removes every entry of `log`; `shard` names the source (-1: the process itself).
  void drain(engine::Log& log, int shard);
  void write(engine::LogLevel level, const std::string& text, int shard);

  // One JSON line; public for tests.
  static std::string jsonLine(engine::LogLevel level, const std::string& text, int shard, double unixSeconds);

 private:
  Format format_;
  std::FILE* out_;
  std::mutex mutex_;
};

// `text` as the inside of a JSON string (quotes, backslashes and control bytes escaped).
std::string jsonEscaped(const std::string& text);

}  // namespace server

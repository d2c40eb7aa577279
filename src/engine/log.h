#pragma once
// The engine log: every problem the game reports goes here with a level and a
// fixed text, so tests can read exactly what a peer said.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Debug entries are kept for tests and bug reports but never echoed: they
// tell how the game works, not that something needs the reader.
enum class LogLevel { Debug, Info, Warning, Error };

const char* logLevelName(LogLevel level);

struct LogEntry {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  void debug(std::string_view text) { write(LogLevel::Debug, text); }
  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }
  void write(LogLevel level, std::string_view text);

  const std::vector<LogEntry>& entries() const { return entries_; }
  // True when an entry with exactly this level and text was written.
  bool contains(LogLevel level, std::string_view text) const;
  size_t count(LogLevel level) const;
  void clear() { entries_.clear(); }

  // Where lines above debug are echoed as they are written ("[peer] level:
  // text"); null keeps them in memory only.
  void echoTo(std::FILE* out, std::string prefix = {}) { echo_ = out; prefix_ = std::move(prefix); }
  // Caps memory in long runs: the oldest entries go first.
  void setCapacity(size_t capacity) { capacity_ = capacity; }

 private:
  std::vector<LogEntry> entries_;
  std::FILE* echo_ = nullptr;
  std::string prefix_;
  size_t capacity_ = 100000;
};

}  // namespace engine

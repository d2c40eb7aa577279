/*
 * Keeps recent log entries in memory for queries and echoes those above debug level to a stream
 * when one is set.
 */
#include "engine/log.h"

#include <algorithm>

namespace engine {

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void Log::write(LogLevel level, std::string_view text) {
  // Dropping the older half at once keeps erasing rare: with a capacity of 1000, a full log falls
  // to 500 entries before the new one is added.
  if (entries_.size() >= capacity_) entries_.erase(entries_.begin(), entries_.begin() + capacity_ / 2);
  entries_.push_back({level, std::string(text)});
  if (echo_ && level != LogLevel::Debug) {
    std::fprintf(echo_, "%s%s: %.*s\n", prefix_.c_str(), logLevelName(level), static_cast<int>(text.size()),
                 text.data());
    std::fflush(echo_);  // a line at a time: a run that is killed keeps its log
  }
}

// Matches the whole text, not a part of it, and only among entries not yet dropped.
bool Log::contains(LogLevel level, std::string_view text) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const LogEntry& e) { return e.level == level && e.text == text; });
}

size_t Log::count(LogLevel level) const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

}  // namespace engine

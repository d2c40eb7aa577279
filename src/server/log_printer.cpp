/*
 * Turns log entries into lines of text or JSON and writes them to one stream. drain() passes each
 * entry of a shard's log to write(), which builds the line by itself and takes the lock only for
 * the output. The log is read without a lock, so drain() belongs on the thread that fills that
 * log.
 */
#include "server/log_printer.h"

#include <chrono>
#include <ctime>

namespace server {

std::string jsonEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // As an unsigned value, a byte of 0x80 or more does not turn negative and pass for a control
    // byte; UTF-8 text goes through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string LogPrinter::jsonLine(engine::LogLevel level, const std::string& text, int shard, double unixSeconds) {
  const auto whole = static_cast<std::time_t>(unixSeconds);
  // The fraction is cut, not rounded, so 12.9996 gives 999 and never a four-digit 1000.
  const int millis = static_cast<int>((unixSeconds - static_cast<double>(whole)) * 1000.0);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  std::string line = std::string("{\"ts\":\"") + stamp + "\",\"level\":\"" + engine::logLevelName(level) + "\"";
  // Shard 0 is named here, while the text format prints plain [server] for both 0 and -1.
  if (shard >= 0) line += ",\"shard\":" + std::to_string(shard);
  return line + ",\"msg\":\"" + jsonEscaped(text) + "\"}";
}

void LogPrinter::write(engine::LogLevel level, const std::string& text, int shard) {
  std::string line;
  if (format_ == Format::Json) {
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    line = jsonLine(level, text, shard, now);
  } else {
    const std::string source = shard > 0 ? "[server " + std::to_string(shard) + "] " : "[server] ";
    line = source + engine::logLevelName(level) + ": " + text;
  }
  std::lock_guard lock(mutex_);
  std::fprintf(out_, "%s\n", line.c_str());
  // Flushed per line, so output sent to a pipe or file shows up at once.
  std::fflush(out_);
}

void LogPrinter::drain(engine::Log& log, int shard) {
  if (log.entries().empty()) return;
  for (const engine::LogEntry& e : log.entries()) write(e.level, e.text, shard);
  log.clear();
}

}  // namespace server

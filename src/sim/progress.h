#pragma once
// The progress line on standard error: matches done, matches per second and
// the time left at that pace. On a terminal one line is rewritten in place;
// into a file or pipe a line is written now and then, so logs stay short.

#include <chrono>
#include <cstdio>
#include <string>

namespace sim {

class Progress {
 public:
  Progress(int total, std::FILE* out, bool terminal);

  void update(int done);
  // The last line, ended, whatever the pace of updates.
  void finish(int done);
  double elapsedSeconds() const;

  // "12/1000 matches, 3.4 per second, 4 min 51 s left"
  static std::string line(int done, int total, double seconds);

 private:
  using Clock = std::chrono::steady_clock;
  void write(int done, bool end);

  int total_;
  std::FILE* out_;
  bool terminal_;
  Clock::time_point started_ = Clock::now();
  Clock::time_point lastWritten_ = started_;
};

}  // namespace sim

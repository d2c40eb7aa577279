/*
 * Builds the progress text and limits how often it is written. update drops calls that come too
 * soon after the last write, while finish writes regardless.
 */
#include "sim/progress.h"

#include <cmath>

namespace sim {

namespace {
constexpr double kTerminalEvery = 0.2;  // seconds between rewrites in place
constexpr double kLogEvery = 10;        // seconds between lines into a file

std::string duration(double seconds) {
  // Rounded before the split into minutes, so 59.7 s reads "1 min 0 s" and not "60 s".
  auto whole = static_cast<long>(std::lround(seconds));
  char text[48];
  if (whole >= 60)
    std::snprintf(text, sizeof text, "%ld min %ld s", whole / 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%ld s", whole);
  return text;
}
}  // namespace

Progress::Progress(int total, std::FILE* out, bool terminal) : total_(total), out_(out), terminal_(terminal) {}

double Progress::elapsedSeconds() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }

std::string Progress::line(int done, int total, double seconds) {
  char text[96];
  // 12 of 1000 matches in 3.5 s give a pace of 3.43, and 988 / 3.43 leaves 288 s, "4 min 48 s". A
  // pace of 0 leaves the estimate out.
  double pace = seconds > 0 ? done / seconds : 0;
  std::snprintf(text, sizeof text, "%d/%d matches, %.1f per second", done, total, pace);
  std::string out = text;
  if (done >= total) return out + ", done in " + duration(seconds);
  if (pace > 0) return out + ", " + duration((total - done) / pace) + " left";
  return out;
}

void Progress::update(int done) {
  double since = std::chrono::duration<double>(Clock::now() - lastWritten_).count();
  if (since >= (terminal_ ? kTerminalEvery : kLogEvery)) write(done, false);
}

void Progress::finish(int done) { write(done, true); }

void Progress::write(int done, bool end) {
  lastWritten_ = Clock::now();
  std::string text = line(done, total_, elapsedSeconds());
  // Padding to 72 columns wipes the rest of a longer line written before.
  if (terminal_)
    std::fprintf(out_, "\r%-72s%s", text.c_str(), end ? "\n" : "");
  else
    std::fprintf(out_, "%s\n", text.c_str());
  std::fflush(out_);
}

}  // namespace sim

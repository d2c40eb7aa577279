#pragma once
// Keeps a window's frames to the rate the game asked for (the menu asks for
// 60 a second), whatever the display does with vsync: on a virtual display,
// or a driver that ignores it, the loop would otherwise draw as often as a
// core allows.

#include <chrono>
#include <optional>

namespace app {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // When the frame whose work ended at `now` should end, at `rate` frames a
  // second (0: as soon as it is done). Frames keep their cadence; one later
  // than a whole period starts the count afresh rather than rushing to catch up.
  Clock::time_point wakeAt(Clock::time_point now, int rate);
  // Sleeps until then.
  void wait(int rate);

 private:
  std::optional<Clock::time_point> deadline_;
};

}  // namespace app

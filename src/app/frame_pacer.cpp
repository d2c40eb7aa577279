/*
 * Spaces frames evenly by sleeping until a running deadline that moves on one period per frame.
 */
#include "app/frame_pacer.h"

#include <thread>

namespace app {

FramePacer::Clock::time_point FramePacer::wakeAt(Clock::time_point now, int rate) {
  if (rate <= 0) {
    deadline_.reset();
    return now;
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  // More than a period late, it restarts from now instead of rushing to catch up.
  if (!deadline_ || now > *deadline_ + period) deadline_ = now;
  *deadline_ += period;
  return *deadline_ > now ? *deadline_ : now;
}

void FramePacer::wait(int rate) { std::this_thread::sleep_until(wakeAt(Clock::now(), rate)); }

}  // namespace app

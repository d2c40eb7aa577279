// A window's frames keep to the rate asked for, on the pacer's own clock
// readings (no sleeping here: the moments are given).
#include <gtest/gtest.h>

#include "app/frame_pacer.h"

namespace {
using app::FramePacer;
using Ms = std::chrono::duration<double, std::milli>;

FramePacer::Clock::time_point at(double ms) {
  return FramePacer::Clock::time_point(std::chrono::duration_cast<FramePacer::Clock::duration>(Ms(ms)));
}
double ms(FramePacer::Clock::time_point t) { return Ms(t.time_since_epoch()).count(); }
}  // namespace

TEST(FramePacer, FramesKeepTheirCadenceAndALateOneStartsItAfresh) {
  struct Step {
    double workEndsAt;
    int rate;
    double wakesAt;
  } steps[] = {
      {1000, 60, 1016.667},  // the first frame: one period from its end
      {1020, 60, 1033.333},  // on time: the cadence holds
      {1040, 60, 1050.000},  // a little late: the next slot, not a full period later
      {1100, 60, 1116.667},  // a whole period behind: counted afresh, no burst to catch up
      {1101, 30, 1150.000},  // a lower rate takes effect at once
      {1160, 0, 1160.000},   // no rate asked for: no wait
      {1170, 60, 1186.667},  // and a rate again starts afresh
  };
  FramePacer pacer;
  for (const Step& s : steps) EXPECT_NEAR(ms(pacer.wakeAt(at(s.workEndsAt), s.rate)), s.wakesAt, 0.01) << s.workEndsAt;
}

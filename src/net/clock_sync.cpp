/*
 * Keeps the latest ping samples in a ring, and after each new one takes the clock offset from the
 * quickest round trip still held.
 */
#include "net/clock_sync.h"

#include <algorithm>

namespace net {

void ClockSync::reset() { *this = ClockSync{}; }

void ClockSync::addSample(double sentAt, double serverTime, double receivedAt) {
  // Sent at 10.0, answered with 50.0 and received at 10.2, a ping gives a round trip of 0.2 and an
  // offset of 39.9.
  const double roundTrip = std::max(0.0, receivedAt - sentAt);
  // The server read its clock about half way through the round trip.
  samples_[next_] = {roundTrip, serverTime + roundTrip / 2.0 - receivedAt};
  next_ = (next_ + 1) % kSamples;
  count_ = std::min(count_ + 1, kSamples);
  const Sample* best = &samples_[0];
  for (size_t i = 1; i < count_; ++i) {
    if (samples_[i].roundTrip < best->roundTrip) best = &samples_[i];
  }
  offset_ = best->offset;
  bestRoundTrip_ = best->roundTrip;
}

bool ClockSync::pingDue(double localNow) {
  if (pingsSent_ > 0 && localNow < nextPingAt_) return false;
  ++pingsSent_;
  nextPingAt_ = localNow + (pingsSent_ < kQuickPings ? kQuickInterval : kSteadyInterval);
  return true;
}

}  // namespace net

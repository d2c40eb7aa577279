#pragma once
// Estimates the server's clock from ping round trips, so that every peer in a
// room reads the same shared time. Of the recent samples, the one with the
// shortest round trip wins: it is the one least bent by queueing.

#include <array>
#include <cstddef>

namespace net {

class ClockSync {
 public:
  static constexpr size_t kSamples = 8;
  static constexpr int kQuickPings = 5;           // right after connecting, one per interval below
  static constexpr double kQuickInterval = 0.1;   // seconds
  static constexpr double kSteadyInterval = 2.0;  // seconds

  void reset();
  // A ping sent at `sentAt` (local seconds) came back at `receivedAt` carrying `serverTime`.
  void addSample(double sentAt, double serverTime, double receivedAt);
  bool synced() const { return count_ > 0; }
  // The server's clock at local time `localNow`; the local clock until synced.
  double serverTime(double localNow) const { return localNow + offset_; }
  double roundTrip() const { return bestRoundTrip_; }

  // Whether a ping is due at `localNow`; if so, counts it as sent.
  bool pingDue(double localNow);

 private:
  struct Sample {
    double roundTrip = 0.0;
    double offset = 0.0;
  };
  std::array<Sample, kSamples> samples_{};
  size_t count_ = 0;
  size_t next_ = 0;
  double offset_ = 0.0;
  double bestRoundTrip_ = 0.0;
  int pingsSent_ = 0;
  double nextPingAt_ = 0.0;
};

}  // namespace net

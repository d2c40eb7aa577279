#pragma once
// How long a reliable packet waits before it is sent again, as ENet decides it
// and as we bound it. The ENet transports apply the bound to ENet's own
// commands (enet_support.h); the loopback transport models the same waits, so
// that simulated matches lose time to loss as real ones do.
//
// ENet's first wait is its round-trip estimate plus four times the estimate's
// variance, and every time the packet is lost again the wait doubles, without
// a cap. On a phone link (500 ms a hop, 15 % loss) three losses in a row of
// one packet (one in a few hundred) make waits of 1.2, 2.4 and 4.8 s, and
// everything after it in its ordering domain waits too: deaths arrived up to
// 24 s late. So the doubled wait is held to a cap tied to the round trip.

#include <algorithm>
#include <cstdint>

namespace net {

struct RetransmissionPolicy {
  static constexpr uint32_t kFloorMs = 200;     // a cap never below this: a busy peer's acknowledgement may come a frame late
  static constexpr uint32_t kCeilingMs = 1000;  // nor above this, unless ENet's own first wait is longer

  // ENet's first wait for a packet, from its estimate of the round trip (ms).
  static constexpr uint32_t firstWaitMs(uint32_t roundTripMs, uint32_t varianceMs) {
    return roundTripMs + 4 * varianceMs;
  }
  // The longest a packet waits between two sends: twice the round trip and
  // four variances, between the floor and the ceiling, and never shorter
  // than ENet's own first wait (a shorter one would send a packet again
  // while its acknowledgement is still on its way).
  static constexpr uint32_t capMs(uint32_t roundTripMs, uint32_t varianceMs) {
    const uint32_t wanted = std::clamp(2 * roundTripMs + 4 * varianceMs, kFloorMs, kCeilingMs);
    return std::max(wanted, firstWaitMs(roundTripMs, varianceMs));
  }
  // The wait after the `losses`-th loss in a row of one packet (0: the first
  // wait), ENet's doubling held to the cap.
  static constexpr uint32_t waitMs(uint32_t firstMs, uint32_t capMs, uint32_t losses) {
    uint64_t wait = firstMs;
    for (uint32_t i = 0; i < losses && wait < capMs; ++i) wait *= 2;
    return static_cast<uint32_t>(std::min<uint64_t>(wait, capMs));
  }
};

}  // namespace net

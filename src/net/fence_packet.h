#pragma once
// A fence on the wire (net::Outgoing): a small control packet that the
// server's transport sends in each held-back domain, in place, and that the
// client's transport takes out of the stream itself; the room client never
// sees one. It says: what follows in this domain waits until so many packets
// of each named domain have been delivered. Its first byte, 0xFF, is no
// event's kind. The receiving end holds what must wait, so a fence costs
// nothing when the packets it waits for are already there, and no round trip
// when they are not.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "net/transport.h"

namespace net {

inline constexpr uint8_t kFencePacketKind = 0xFF;

// (domain, how many of its packets must have been delivered first)
using FenceNeeds = std::vector<std::pair<Domain, uint32_t>>;

inline bool isFencePacket(std::span<const uint8_t> bytes) { return !bytes.empty() && bytes[0] == kFencePacketKind; }

inline Bytes encodeFence(const FenceNeeds& needs) {
  Bytes out{kFencePacketKind, static_cast<uint8_t>(needs.size())};
  for (const auto& [domain, count] : needs) {
    out.push_back(domain);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(count >> shift));
  }
  return out;
}

// Nothing for bytes that are not a whole, sound fence.
inline std::optional<FenceNeeds> decodeFence(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != kFencePacketKind) return std::nullopt;
  const size_t n = bytes[1];
  if (bytes.size() != 2 + 5 * n) return std::nullopt;
  FenceNeeds needs;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* at = bytes.data() + 2 + 5 * i;
    if (at[0] >= kDomainCount) return std::nullopt;
    uint32_t count = 0;
    for (int b = 0; b < 4; ++b) count |= static_cast<uint32_t>(at[1 + b]) << (8 * b);
    needs.push_back({at[0], count});
  }
  return needs;
}

// The receiving end of fences for one connection: reliable packets go in by
// domain, in the order they arrived, and come out in an order that keeps
// every fence.
class FenceKeeper {
 public:
  // Takes in one reliable packet of `domain` (a fence or data).
  void receive(Domain domain, Packet packet) {
    if (auto needs = isFencePacket(*packet) ? decodeFence(*packet) : std::nullopt) {
      queues_[domain].push_back({nullptr, std::move(*needs)});
    } else if (!isFencePacket(*packet)) {
      queues_[domain].push_back({std::move(packet), {}});
    }
    // A fence that cannot be read is dropped: only a broken server sends one.
  }
  // Data packets that may be delivered now, in order, each with its domain.
  template <class F>
  void release(F&& deliver) {
    for (bool moved = true; moved;) {
      moved = false;
      for (Domain d = 0; d < kDomainCount; ++d) {
        auto& queue = queues_[d];
        while (!queue.empty()) {
          Entry& head = queue.front();
          if (!head.packet) {
            bool met = true;
            for (const auto& [w, count] : head.needs) met = met && delivered_[w] >= count;
            if (!met) break;
          } else {
            ++delivered_[d];
            deliver(d, std::move(head.packet));
          }
          queue.pop_front();
          moved = true;
        }
      }
    }
  }
  void clear() { *this = FenceKeeper{}; }

 private:
  struct Entry {
    Packet packet;  // null: a fence
    FenceNeeds needs;
  };
  std::array<std::deque<Entry>, kDomainCount> queues_;
  std::array<uint32_t, kDomainCount> delivered_{};
};

}  // namespace net

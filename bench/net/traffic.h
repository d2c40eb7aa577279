#pragma once
// The traffic of a match, as the relay benchmarks send it: rooms of 12 peers,
// each peer streaming its unit 10 times a second (turret yaw, position,
// rotation) and sending 3 calls a second to all via the server (a shot), after
// a set-up like the game's: a room made with the game's options, the three
// score arrays, each peer's unit instantiated with its buffered assembly call.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol.h"

namespace bench_net {

inline constexpr int kPeersPerRoom = 12;
inline constexpr int kStreamsPerSecond = 10;
inline constexpr int kCallsPerSecond = 3;

inline net::RoomOptions gameRoomOptions() {
  net::RoomOptions o;
  o.maxPeers = kPeersPerRoom;
  o.cleanupOnLeave = false;
  return o;
}

inline int32_t unitViewId(int peerNumber) { return peerNumber * net::kViewsPerPeer + 1; }

// What peer `peerNumber` sends once it is in its room.
inline std::vector<net::Operation> setupOperations(int peerNumber) {
  std::vector<net::Operation> ops;
  if (peerNumber == 1) {
    ops.push_back(net::op::SetRoomProps{{{"playerSize", net::Value::i32Array(std::vector<int32_t>(12, 0))},
                                         {"botSize", net::Value::i32Array(std::vector<int32_t>(12, 0))},
                                         {"score", net::Value::i32Array(std::vector<int32_t>(12, 8))}},
                                        {}});
  }
  ops.push_back(net::op::SetPeerProps{
      peerNumber, {{"team", net::Value::u8(static_cast<uint8_t>(peerNumber - 1))}, {"health", net::Value::u8(10)},
                   {"shield", net::Value::u8(10)}}, {}});
  const int32_t view = unitViewId(peerNumber);
  ops.push_back(net::op::Instantiate{"Player", {1.0f * peerNumber, 0.0f, 3.0f}, {1, 0, 0, 0}, 0, {}, {view}});
  ops.push_back(net::op::RemoteCall{net::CallTarget::AllBufferedViaServer, 0,
                                    {view, "AssembleTorvane",
                                     {net::Value::i32(1), net::Value::i32(2), net::Value::i32(0), net::Value::i32(3),
                                      net::Value::i32(1)}}});
  return ops;
}

inline net::op::Stream unitStream(int peerNumber, double sentAt) {
  return net::op::Stream{unitViewId(peerNumber), sentAt,
                         {net::Value::i16(static_cast<int16_t>(peerNumber * 10)),
                          net::Value::vec3({1.0f, 0.0f, 2.0f}), net::Value::quat({1, 0, 0, 0})}};
}

// The same state quantised: turret and body yaw, position to the centimetre.
inline net::op::Stream packedUnitStream(int peerNumber, double sentAt) {
  return net::op::Stream{unitViewId(peerNumber), sentAt,
                         {net::Value::packed(net::PackedYaw::from(static_cast<float>(peerNumber * 10))),
                          net::Value::packed(net::PackedPosition::from({1.0f, 0.0f, 2.0f})),
                          net::Value::packed(net::PackedYaw::from(0.0f))}};
}

// A shot; the last argument carries the send time in microseconds, for latency.
inline net::op::RemoteCall shotCall(int peerNumber, int32_t sentAtMicros) {
  return net::op::RemoteCall{net::CallTarget::AllViaServer, 0,
                             {unitViewId(peerNumber), "CmdShoot",
                              {net::Value::i16Array({120, -40}), net::Value::i16(90), net::Value::i32(0),
                               net::Value::i32(sentAtMicros)}}};
}

inline net::Bytes encoded(const net::Operation& op) {
  net::Bytes bytes;
  net::encode(op, bytes);
  return bytes;
}

inline double percentile(std::vector<double>& samples, double p) {
  if (samples.empty()) return 0.0;
  const size_t k = std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(k), samples.end());
  return samples[k];
}

}  // namespace bench_net

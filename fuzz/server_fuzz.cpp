// Fuzzes the server core's message handling. The input is a script for up to
// five connections: connect, disconnect, raw bytes, or well-formed operations
// built from the input (small ranges, so that peers, views and keys collide
// and the deep paths run), with the clock moving on. After every step the
// core's invariants must hold and everything it sends must decode.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "engine/log.h"
#include "net/protocol.h"
#include "net/server/server_core.h"

namespace {

using net::Value;

void require(bool ok) {
  if (!ok) std::abort();
}

class Script {
 public:
  explicit Script(FuzzedDataProvider& in) : in_(in) {}

  std::string name() {
    static const char* kNames[] = {"", "r", "room-a", "score", "team", "health"};
    return kNames[in_.ConsumeIntegralInRange<size_t>(0, 5)];
  }
  int32_t peer() { return in_.ConsumeIntegralInRange<int32_t>(-1, 5); }
  int32_t viewId() {
    // Scene views, every peer's first ids, and the odd one out of range.
    switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: return in_.ConsumeIntegralInRange<int32_t>(0, 3) + 998;
      case 1: return in_.ConsumeIntegralInRange<int32_t>(1, 5) * net::kViewsPerPeer + in_.ConsumeIntegralInRange<int32_t>(0, 3);
      case 2: return in_.ConsumeIntegral<int32_t>();
      default: return 1001;
    }
  }
  Value value() {
    switch (in_.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: return Value();
      case 1: return Value::u8(in_.ConsumeIntegral<uint8_t>());
      case 2: return Value::i32(in_.ConsumeIntegralInRange<int32_t>(0, 3));
      case 3: return Value::i32Array(std::vector<int32_t>(in_.ConsumeIntegralInRange<size_t>(0, 12), 8));
      case 4: return Value::text(in_.ConsumeRandomLengthString(40));
      default: return Value::list({Value::peer(peer()), Value::f32(in_.ConsumeFloatingPoint<float>())});
    }
  }
  net::Properties props() {
    net::Properties p;
    const size_t n = in_.ConsumeIntegralInRange<size_t>(0, 4);
    for (size_t i = 0; i < n; ++i) {
      std::string key = name();
      if (!key.empty()) p[key] = value();
    }
    return p;
  }
  std::vector<Value> values() {
    std::vector<Value> v(in_.ConsumeIntegralInRange<size_t>(0, 3));
    for (Value& x : v) x = value();
    return v;
  }
  net::RoomOptions options() {
    net::RoomOptions o;
    o.visible = in_.ConsumeBool();
    o.open = in_.ConsumeBool();
    o.maxPeers = in_.ConsumeIntegralInRange<uint8_t>(0, 4);
    o.emptyRoomTtlMs = in_.ConsumeIntegralInRange<int32_t>(-5, 2000);
    o.cleanupOnLeave = in_.ConsumeBool();
    o.echoProperties = in_.ConsumeBool();
    return o;
  }

  net::Operation operation() {
    namespace op = net::op;
    switch (in_.ConsumeIntegralInRange<int>(0, 17)) {
      case 0: return op::Hello{in_.ConsumeBool() ? net::kProtocolVersion : uint16_t{9}, name()};
      case 1: return op::JoinLobby{};
      case 2: return op::JoinRandom{props()};
      case 3: return op::CreateRoom{name(), options(), props(), props()};
      case 4: return op::JoinRoom{name(), props()};
      case 5: return op::LeaveRoom{};
      case 6: return op::SetNickname{name()};
      case 7: return op::SetRoomProps{props(), in_.ConsumeBool() ? props() : net::Properties{}};
      case 8: return op::SetPeerProps{peer(), props(), in_.ConsumeBool() ? props() : net::Properties{}};
      case 9: {
        const auto target = static_cast<net::CallTarget>(
            in_.ConsumeIntegralInRange<int>(0, static_cast<int>(net::CallTarget::Last)));
        return op::RemoteCall{target, peer(), {viewId(), name(), values()}};
      }
      case 10: return op::RemoveBufferedCalls{viewId()};
      case 11: {
        std::vector<int32_t> ids(in_.ConsumeIntegralInRange<size_t>(0, 3));
        for (int32_t& id : ids) id = viewId();
        return op::Instantiate{name(), {}, {}, 0, values(), ids};
      }
      case 12: return op::Destroy{viewId()};
      case 13: return op::TransferOwnership{viewId(), peer()};
      case 14: return op::SetMaster{peer()};
      case 15: return op::Stream{viewId(), 0.0, values()};
      case 16: return op::LoadScene{in_.ConsumeIntegralInRange<int32_t>(-1, 2)};
      default: return op::Ping{in_.ConsumeFloatingPoint<double>()};
    }
  }

 private:
  FuzzedDataProvider& in_;
};

void drain(server::ServerCore& core, std::set<net::ConnectionId>& live) {
  std::vector<net::Outgoing> out;
  core.takeOutgoing(out);
  for (const net::Outgoing& o : out) {
    if (o.disconnect) {
      live.erase(o.to);
      continue;
    }
    net::Event e;
    require(o.packet && net::decode(*o.packet, e));  // the server never sends what no client can read
  }
  require(core.checkInvariants().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  engine::Log log;
  log.setCapacity(64);
  server::Limits limits;
  limits.maxBufferedEntries = 8;  // small caps, so fuzzing reaches them
  limits.maxRoomPropKeys = 6;
  limits.maxPeerPropKeys = 4;
  limits.maxRooms = 3;
  server::ServerCore core(log, limits);
  Script script(in);
  std::set<net::ConnectionId> live;
  double now = 0.0;

  while (in.remaining_bytes() > 0) {
    const net::ConnectionId conn = in.ConsumeIntegralInRange<net::ConnectionId>(1, 5);
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
      case 0:
        if (live.insert(conn).second) {
          core.connected(conn);
          core.handle(conn, net::Channel::Reliable, net::op::Hello{net::kProtocolVersion, "p"});
        }
        break;
      case 1:
        core.disconnected(conn);
        live.erase(conn);
        break;
      case 2: {
        const std::string raw = in.ConsumeRandomLengthString(256);
        core.received(conn, in.ConsumeBool() ? net::Channel::Unreliable : net::Channel::Reliable,
                      {reinterpret_cast<const uint8_t*>(raw.data()), raw.size()});
        break;
      }
      case 3:
        now += in.ConsumeIntegralInRange<int>(0, 3000) / 1000.0;
        core.tick(now);
        break;
      default: {
        const net::Operation op = script.operation();
        net::Bytes bytes;
        if (!net::encode(op, bytes)) break;
        const bool stream = std::holds_alternative<net::op::Stream>(op);
        core.received(conn, stream ? net::Channel::Unreliable : net::Channel::Reliable, bytes);
        break;
      }
    }
    drain(core, live);
  }
  return 0;
}

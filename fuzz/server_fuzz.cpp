// Fuzzes the server core's message handling. The input is a script of
// records for up to five connections (see fuzz/script_format.h): connect,
// disconnect, the clock moving on, raw bytes on either channel (the seed
// corpus holds real encoded operations there), well-formed operations built
// from the record (small ranges, so that peers, views and keys collide and
// the deep paths run), and the transport's reports of a send queue or an
// oversized message. After every step the core's invariants must hold and
// everything it sends must decode.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "engine/log.h"
#include "script_format.h"
#include "net/protocol.h"
#include "net/server/server_core.h"

namespace {

using net::Value;

// Aborts rather than asserts, since NDEBUG would remove an assert, so a broken rule stops the run
// in any build.
void require(bool ok) {
  if (!ok) std::abort();
}

// Turns one record's payload into an operation. Once the bytes run out the provider returns the
// low end of each range, so even an empty payload builds something: case 0 with a false flag, a
// Hello with version 9 and an empty name.
class OperationMaker {
 public:
  explicit OperationMaker(FuzzedDataProvider& in) : in_(in) {}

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
      // The same id as the top of case 0's range, 3 + 998, so that separate records often meet on
      // one view.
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
      // The nesting stops here: the list is filled directly and not through value(), so no payload
      // can make it recurse.
      default: return Value::list({Value::peer(peer()), Value::f32(in_.ConsumeFloatingPoint<float>())});
    }
  }
  net::Properties props() {
    net::Properties p;
    const size_t n = in_.ConsumeIntegralInRange<size_t>(0, 4);
    for (size_t i = 0; i < n; ++i) {
      std::string key = name();
      // Empty names are dropped and a repeated key takes the later value, so the map can end
      // smaller than n: r, r, empty, team leaves two entries.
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
    // Cases 0 to 19 are spelled out and 20 falls to the default. A new case needs the upper bound
    // raised, and renumbering changes what saved inputs build.
    switch (in_.ConsumeIntegralInRange<int>(0, 20)) {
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
      case 17: return op::Ping{in_.ConsumeFloatingPoint<double>()};
      case 18: return op::JoinRandomPassingBy{props(), {name(), name()}};
      case 19: return op::JoinOrCreateRoom{options(), props(), props(), {name()}};
      default: {
        const auto how = in_.ConsumeBool() ? net::ElementChange::Add : net::ElementChange::Set;
        // Half the draws force score and name() adds a sixth of the rest, about 7 in 12 overall,
        // so changes tend to land on the same key.
        return op::ChangeArrayElement{in_.ConsumeBool() ? std::string("score") : name(), in_.ConsumeIntegral<uint8_t>(),
                                      how, in_.ConsumeIntegral<int32_t>()};
      }
    }
  }

 private:
  FuzzedDataProvider& in_;
};

// Empties the core's outgoing queue after a step and checks it. A connection the server drops
// leaves the live set here, so a later Connect record for the same id gets through again.
void drain(server::ServerCore& core, std::set<net::ConnectionId>& live) {
  std::vector<net::Outgoing> out;
  core.takeOutgoing(out);
  for (const net::Outgoing& o : out) {
    if (o.disconnect) {
      live.erase(o.to);
      continue;
    }
    // Skipped before the packet test below, which would abort on an entry that carries none.
    if (o.isFence() || o.isMark()) continue;  // orders delivery only
    net::Event e;
    require(o.packet && net::decode(*o.packet, e));  // the server never sends what no client can read
  }
  require(core.checkInvariants().empty());
}

// Small caps, so that fuzzing reaches them; rates low enough to trip.
server::Limits fuzzLimits() {
  server::Limits limits;
  limits.maxBufferedEntries = 8;
  limits.maxRoomPropKeys = 6;
  limits.maxPeerPropKeys = 4;
  limits.maxRooms = 3;
  limits.maxRoomsPerConnection = 2;
  // Up to five connections share three host names, so a fourth on one host goes past this.
  limits.maxConnectionsPerAddress = 3;
  limits.messageBurst = 64;
  limits.messagesPerSecond = 32;
  limits.maxSendQueueBytes = 4096;
  limits.roomStateBudgetBytes = 64 * 1024;
  return limits;
}

void play(server::ServerCore& core, const fuzz::Record& r, double& now, std::set<net::ConnectionId>& live) {
  using fuzz::Action;
  const std::span<const uint8_t> payload = r.payload;
  switch (r.action) {
    case Action::Connect:
      // A Connect for an id that is already live is ignored. The first payload byte picks the
      // host: 7 gives host-1, an empty payload host-0.
      if (live.insert(r.conn).second) {
        core.connected(r.conn, "host-" + std::to_string(payload.empty() ? 0 : payload[0] % 3));
        core.handle(r.conn, net::Channel::Reliable, net::op::Hello{net::kProtocolVersion, "p"});
      }
      break;
    case Action::Disconnect:
      // Not checked against live, here or in the cases below, so the core also gets calls for ids
      // that never connected or are already gone.
      core.disconnected(r.conn);
      live.erase(r.conn);
      break;
    case Action::Tick:
      // The remainder comes first, then a floating-point division: 4500 becomes 1500 and moves the
      // clock 1.5 seconds. A step stays under three seconds.
      now += fuzz::readNumber(payload) % 3000 / 1000.0;
      core.tick(now);
      break;
    case Action::Reliable: core.received(r.conn, net::Channel::Reliable, payload); break;
    case Action::Unreliable: core.received(r.conn, net::Channel::Unreliable, payload); break;
    case Action::Built: {
      FuzzedDataProvider in(payload.data(), payload.size());
      const net::Operation op = OperationMaker(in).operation();
      net::Bytes bytes;
      if (!net::encode(op, bytes)) break;
      const bool stream = std::holds_alternative<net::op::Stream>(op);
      // Goes in as encoded bytes, so the core's own decoding runs too. Only Stream takes the
      // unreliable channel; other pairings are left to the raw records.
      core.received(r.conn, stream ? net::Channel::Unreliable : net::Channel::Reliable, bytes);
      break;
    }
    case Action::SendQueue: core.sendQueue(r.conn, fuzz::readNumber(payload)); break;
    case Action::Oversized: core.oversized(r.conn, fuzz::readNumber(payload)); break;
    case Action::Count: break;  // never read: the reader folds actions into range
  }
}

}  // namespace

// Each input gets a fresh core, clock and live set, so a failure replays from its input alone.
// Draining after every record ties a failed check to the step that caused it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Log log;
  log.setCapacity(64);
  server::ServerCore core(log, fuzzLimits());
  std::set<net::ConnectionId> live;
  double now = 0.0;
  fuzz::ScriptReader script({data, size});
  fuzz::Record record;
  while (script.next(record)) {
    play(core, record, now, live);
    drain(core, live);
  }
  return 0;
}

// Writes the fuzz targets' seed corpus: a few valid messages of every
// operation and event for fuzz_wire, and scripts for fuzz_server that take
// rooms through every operation, the master's claim, the caps and the
// transport's reports. Run it again when the wire changes:
//   build-fuzz/fuzz/fuzz_seed_corpus fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/batch_packet.h"
#include "net/protocol.h"
#include "script_format.h"

namespace {

namespace fs = std::filesystem;
namespace op = net::op;
namespace ev = net::ev;
using fuzz::Action;
using net::Value;

// Shared by the operations and the events below, so a change here alters the bytes of many seeds
// in both corpora. It pairs a scalar with an array to give the property map two kinds of value.
const net::Properties kProps = {{"team", Value::u8(3)}, {"score", Value::i32Array({8, 8, 40})}};
const std::vector<Value> kArgs = {Value::peer(2), Value::i32(5), Value::i16Array({1, -1}), Value::i16(90)};
// The five arguments of the "AssembleTorvane" call, kept in one place because both operations()
// and roomLife() send it.
const std::vector<Value> kParts = {Value::i32(1), Value::i32(0), Value::i32(2), Value::i32(3), Value::i32(1)};

net::RoomOptions gameOptions() {
  net::RoomOptions o;
  o.maxPeers = 12;
  o.cleanupOnLeave = false;
  return o;
}

// Order matters here. main() puts each entry's position into its file name and lets connection 1
// send the even positions and connection 2 the odd ones. SetMaster{2} stands at 25 and
// SetMaster{1} at 26, so each claim comes from the peer it names; one entry inserted above them
// would swap the senders and rename every later seed.
std::vector<net::Operation> operations() {
  return {
      op::Hello{net::kProtocolVersion, "Ana"},
      op::Hello{net::kProtocolVersion, "Zoë"},
      op::JoinLobby{},
      op::JoinRandom{},
      op::JoinRandom{kProps},
      op::CreateRoom{"", gameOptions(), {{"score", Value::i32Array(std::vector<int32_t>(12, 8))}}, {}},
      op::CreateRoom{"r", net::RoomOptions{true, false, 4, 0, 1000, true, false}, kProps, kProps},
      op::JoinRoom{"r", {}},
      op::JoinRoom{"room-x", kProps},
      op::LeaveRoom{},
      op::SetNickname{"Bob"},
      op::SetNickname{"B\tob"},
      op::SetRoomProps{{{"playerSize", Value::i32Array(std::vector<int32_t>(12, 0))}}, {}},
      op::SetRoomProps{kProps, {{"score", Value()}}},
      op::SetPeerProps{2, {{"team", Value::u8(1)}, {"health", Value::u8(0)}}, {}},
      op::SetPeerProps{1, {{"health", Value::u8(10)}}, {{"health", Value::u8(0)}}},
      op::RemoteCall{net::CallTarget::AllBufferedViaServer, 0, 1001, "AssembleTorvane", kParts},
      op::RemoteCall{net::CallTarget::Peer, 2, 1001, "CheckNetworkLag", {}},
      op::RemoteCall{net::CallTarget::AllViaServer, 0, 2001, "CmdShoot", {Value::i16Array({1, 2}), Value::i16(90), Value::i32(0)}},
      op::RemoveBufferedCalls{1001},
      op::Instantiate{"Player", {1, 0, 2}, glm::quat(1, 0, 0, 0), 0, {}, {1001}},
      op::Instantiate{"Bot0", {0, 1, 0}, glm::quat(1, 0, 0, 0), 0, kArgs, {1002, 1003}},
      op::Destroy{1001},
      op::TransferOwnership{2001, 1},
      op::TransferOwnership{999, 2},
      op::SetMaster{2},
      op::SetMaster{1},
      op::Stream{1001, 12.5, {Value::i16(-90)}},
      op::Stream{2001, 3.0, {Value::i16(45), Value::vec3({1, 0, 2})}},
      op::LoadScene{1},
      op::LoadScene{0},
      op::Ping{3.25},
      op::JoinRandomPassingBy{{}, {"r"}},
      op::JoinRandomPassingBy{kProps, {"room-x", "room-y"}},
      op::JoinOrCreateRoom{gameOptions(), {}, kProps, {}},
      op::JoinOrCreateRoom{gameOptions(), kProps, {}, {"room-x"}},
      op::ChangeArrayElement{"score", 3, net::ElementChange::Add, 5},
      op::ChangeArrayElement{"botSize", 11, net::ElementChange::Set, 0},
  };
}

// Events go from the server to its clients, so main() writes them for fuzz_wire only. A Refused
// event names the operation it answers by that operation's index in the variant, taken from
// kOperationIndex and so never written as a number.
std::vector<net::Event> events() {
  ev::Joined joined{"room-x", gameOptions(), 2, 1, 100.0, 1, {{1, "Ana", kProps}, {2, "Bob", {}}}, kProps};
  return {
      ev::Welcome{net::kProtocolVersion, 5.0},
      ev::LobbyJoined{},
      ev::Refused{net::kOperationIndex<op::SetMaster>, net::Refusal::MasterActive, "master 1 heard from 200 ms ago"},
      ev::Refused{net::kOperationIndex<op::JoinRandom>, net::Refusal::NoRoomFound, ""},
      ev::RoomCreated{"room-x"},
      joined,
      ev::PeerEntered{{3, "Cy", kProps}},
      ev::PeerLeft{1, 2},
      ev::RoomPropsChanged{2, kProps},
      ev::PeerPropsChanged{1, 2, kProps},
      ev::MasterChanged{2, 2},
      ev::Call{1, {999, "spawnPrefab", {Value::peer(2), Value::i32(1)}}},
      ev::Instantiated{2, {"Player", {0, 1, 0}, glm::quat(0, 0, 1, 0), 0, {}, {2001}}},
      ev::Destroyed{0, {2001}},
      ev::OwnershipChanged{1, {2001, 1}},
      ev::Stream{2, {2001, 7.0, {Value::i16(45)}}},
      ev::SceneLoaded{1, {1}},
      ev::PeerRenamed{2, "Bobby"},
      ev::Pong{1.0, 2.0},
      ev::Kicked{"malformed message"},
      ev::Dropped{net::DropReason::RateLimit, "messages"},
      ev::Dropped{net::DropReason::SendQueueFull, "270000 bytes waiting"},
      ev::Moved{"", 27016},
      ev::Moved{"shard.example", 27017},
  };
}

// Values encoded alone, outside any message. The list holding another list makes the decoder nest,
// and the packed entries cover the quantised forms next to the plain ones.
std::vector<Value> values() {
  return {Value(), Value::u8(7), Value::i16(-3), Value::i32(40), Value::f32(0.5f), Value::boolean(true),
          Value::text("Zoë"), Value::i16Array({1, -1}), Value::i32Array({8, 8, 40}), Value::vec3({1, 2, 3}),
          Value::quat({1, 0, 0, 0}), Value::peer(2), Value::list({Value::peer(1), Value::list({Value::i32(1)})}),
          Value::packed(net::PackedPosition::from({12.34f, 0.5f, -3.0f})),
          Value::packed(net::PackedVelocity::from({-1.5f, 0, 2.25f})),
          Value::packed(net::PackedRotation::from(glm::quat(0.9f, 0.1f, 0.3f, 0.2f))),
          Value::packed(net::PackedYaw::from(135.0f))};
}

net::Bytes bytesOf(const net::Operation& o) {
  net::Bytes b;
  net::encode(o, b);
  return b;
}

class Corpus {
 public:
  // The folder is created through the member, since the parameter has been moved from by then.
  // Missing parent folders are made too, and an existing folder is kept with its files.
  Corpus(fs::path folder) : folder_(std::move(folder)) { fs::create_directories(folder_); }
  // A file of the same name is replaced, so a second run refreshes the corpus; seeds whose names
  // are no longer produced stay in the folder. Binary mode keeps the bytes as encoded.
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
    ++count;
  }
  size_t count = 0;

 private:
  fs::path folder_;
};

// A script: two peers meet in a room with a scene, and then `conn` sends `o`.
fuzz::ScriptWriter inRoom(uint32_t conn, const net::Operation& o) {
  fuzz::ScriptWriter s;
  // The temporary payloads are fine as spans because add() copies them before the statement ends.
  // These two records become the bytes 0 1 0 0 and 1 1 0 1: head, length low, length high,
  // payload.
  s.add(1, Action::Connect, std::vector<uint8_t>{0}).add(2, Action::Connect, std::vector<uint8_t>{1});
  s.add(1, Action::Reliable, bytesOf(op::CreateRoom{"r", gameOptions(), {}, {}}));
  s.add(1, Action::Reliable, bytesOf(op::LoadScene{1}));
  s.add(2, Action::Reliable, bytesOf(op::JoinRoom{"r", {}}));
  // View 2001 belongs to connection 2 from here on; the operations that name 2001 have a real
  // object to act on.
  s.add(2, Action::Reliable, bytesOf(op::Instantiate{"Player", {}, glm::quat(1, 0, 0, 0), 0, {}, {2001}}));
  // Streams take the unreliable channel, as they do in play. For connection 2 the head byte is 1 |
  // 3 << 3 = 25 when reliable and 1 | 4 << 3 = 33 when unreliable.
  const bool stream = std::holds_alternative<op::Stream>(o);
  s.add(conn, stream ? Action::Unreliable : Action::Reliable, bytesOf(o));
  return s;
}

// The life of a match room: seating, objects, the master's pings and a claim
// before and after a second of its silence, a hostile peer's overreach, leaving.
fuzz::ScriptWriter roomLife() {
  fuzz::ScriptWriter s = inRoom(1, op::SetRoomProps{{{"score", Value::i32Array(std::vector<int32_t>(12, 8))}}, {}});
  s.add(2, Action::Reliable, bytesOf(op::SetPeerProps{2, {{"team", Value::u8(1)}}, {}}));
  s.add(1, Action::Reliable, bytesOf(op::Instantiate{"Bot1", {}, glm::quat(1, 0, 0, 0), 0, {}, {1002}}));
  s.add(1, Action::Reliable, bytesOf(op::RemoteCall{net::CallTarget::AllBufferedViaServer, 0, 1002, "AssembleTorvane", kParts}));
  s.add(3, Action::Connect, std::vector<uint8_t>{2});
  s.add(3, Action::Reliable, bytesOf(op::JoinRandom{}));
  // The last record from connection 1 until it leaves. Both ticks below must pass without another
  // one, or the master's silence that the second claim relies on is broken.
  s.add(1, Action::Reliable, bytesOf(op::RemoteCall{net::CallTarget::Peer, 2, 1002, "CheckNetworkLag", {}}));
  s.number(1, Action::Tick, 500);
  // The early claim, with only the tick of 500 since the master's last message. The two records
  // after it have connection 3 change peer 2's team and take over peer 2's view.
  s.add(3, Action::Reliable, bytesOf(op::SetMaster{3}));
  s.add(3, Action::Reliable, bytesOf(op::SetPeerProps{2, {{"team", Value::u8(5)}}, {}}));
  s.add(3, Action::Reliable, bytesOf(op::TransferOwnership{2001, 3}));
  s.number(1, Action::Tick, 1500);
  // The late claim, after 500 + 1500 = 2000 of ticks without a word from connection 1. Connection
  // 2 then destroys 1002, which connection 1 had made.
  s.add(2, Action::Reliable, bytesOf(op::SetMaster{2}));
  s.add(2, Action::Unreliable, bytesOf(op::Stream{2001, 1.0, {Value::i16(10)}}));
  s.add(2, Action::Reliable, bytesOf(op::Destroy{1002}));
  s.add(1, Action::Reliable, bytesOf(op::LeaveRoom{}));
  s.add(3, Action::Reliable, bytesOf(op::LoadScene{0}));
  s.add(2, Action::Disconnect);
  return s;
}

fuzz::ScriptWriter limits() {
  fuzz::ScriptWriter s = inRoom(2, op::Ping{1.0});
  // No tick lies between these pings, so with the one from inRoom() they form a burst of 71.
  for (int i = 0; i < 70; ++i) s.add(2, Action::Reliable, bytesOf(op::Ping{static_cast<double>(i)}));
  s.number(1, Action::SendQueue, 1u << 20);
  // number() stores only the figure, as four little-endian bytes: 40000 becomes 64 156 0 0.
  s.number(3, Action::Connect, 0).number(3, Action::Oversized, 40000);
  // Connection 1 also connected with payload 0, in inRoom(). The loop stops at 5 because the
  // reader would fold a 6 back onto connection 1.
  for (uint32_t c = 3; c <= 5; ++c) s.add(c, Action::Connect, std::vector<uint8_t>{0});  // one address, at its cap
  s.number(4, Action::Tick, 2999).number(4, Action::Tick, 2999);
  // Here the record really carries 40000 bytes, each of value 1. That fits the two-byte length
  // field, whose limit is 65535.
  s.add(4, Action::Reliable, net::Bytes(40000, 1));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  Corpus wire(root / "fuzz_wire"), server(root / "fuzz_server");
  const auto ops = operations();
  for (size_t i = 0; i < ops.size(); ++i) {
    // The first number is the operation's index in the variant, the second its place in the list.
    // The second keeps names apart where an operation appears more than once, as Hello does.
    wire.write("op-" + std::to_string(ops[i].index()) + "-" + std::to_string(i), bytesOf(ops[i]));
    server.write("op-" + std::to_string(ops[i].index()) + "-" + std::to_string(i),
                 inRoom(i % 2 ? 2 : 1, ops[i]).bytes);
  }
  const auto evs = events();
  for (size_t i = 0; i < evs.size(); ++i) {
    net::Bytes b;
    net::encode(evs[i], b);
    wire.write("ev-" + std::to_string(evs[i].index()) + "-" + std::to_string(i), b);
  }
  // Every event of the list gathered into one packet, as a send window sends them.
  net::Bytes batch;
  // The batch must be started before the first append. Each event is encoded into a fresh buffer,
  // so that it is appended as a message of its own.
  net::startBatch(batch);
  for (const net::Event& e : evs) {
    net::Bytes b;
    net::encode(e, b);
    net::appendToBatch(batch, b);
  }
  wire.write("batch-events", batch);
  const auto vals = values();
  for (size_t i = 0; i < vals.size(); ++i) wire.write("value-" + std::to_string(i), net::encodeValue(vals[i]));
  server.write("room-life", roomLife().bytes);
  server.write("limits", limits().bytes);
  std::printf("%zu wire seeds, %zu server seeds in %s\n", wire.count, server.count, root.c_str());
  return 0;
}

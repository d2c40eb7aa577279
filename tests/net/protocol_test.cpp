// Messages: each one survives the trip, and a cut or bent one never decodes.
#include <gtest/gtest.h>

#include "net/protocol.h"

namespace net {
namespace {

// Both kinds of property value appear here: a single byte and an array. Samples that take no
// properties use {} instead, so empty and filled maps both make the trip.
const Properties kProps = {{"team", Value::u8(3)}, {"score", Value::i32Array({8, 8, 40})}};
// A negative element and a peer number are among these, so sign and the separate peer tag are
// covered wherever the arguments travel.
const std::vector<Value> kArgs = {Value::peer(2), Value::i32(5), Value::i16Array({1, -1}), Value::i16(90)};

// Keep one sample per kind of operation. expectRoundTrips compares only the number of samples with
// the number of kinds, so a new operation needs a line here before the tests pass again.
std::vector<Operation> sampleOperations() {
  return {
      op::Hello{kProtocolVersion, "Ana"},
      op::JoinLobby{},
      op::JoinRandom{kProps},
      op::CreateRoom{"", RoomOptions{true, false, 12, 0, 1000, false, true}, kProps, kProps},
      op::JoinRoom{"room-x", {}},
      op::LeaveRoom{},
      op::SetNickname{"Böb"},
      op::SetRoomProps{kProps, {{"score", Value()}}},
      op::SetPeerProps{2, kProps, {}},
      op::RemoteCall{CallTarget::AllBufferedViaServer, 0, {1001, "AssembleTorvane", kArgs}},
      op::RemoveBufferedCalls{1001},
      op::Instantiate{"Player", {1, 2, 3}, glm::quat(1, 0, 0, 0), 0, kArgs, {1001, 1002}},
      op::Destroy{1001},
      op::TransferOwnership{1001, 3},
      op::SetMaster{2},
      op::Stream{1001, 12.5, {Value::i16(-90)}},
      op::LoadScene{1},
      op::Ping{3.25},
      op::JoinRandomPassingBy{kProps, {"room-x", "room-y"}},
      op::JoinOrCreateRoom{RoomOptions{true, true, 12, 0, 0, false, true}, kProps, kProps, {"room-x"}},
      op::ChangeArrayElement{"score", 11, ElementChange::Set, -7},
  };
}

// The same rule holds for events: one sample each. A relayed event wraps the operation's own
// fields after the sender, hence the inner braces in Call, Instantiated, Destroyed and Stream.
std::vector<Event> sampleEvents() {
  ev::Joined joined{"room-x", RoomOptions{}, 2, 1, 100.0, 1, {{1, "Ana", kProps}, {2, "Bob", {}}}, kProps};
  return {
      ev::Welcome{kProtocolVersion, 5.0},
      ev::LobbyJoined{},
      ev::Refused{kOperationIndex<op::JoinRandom>, Refusal::NoRoomFound, "none"},
      ev::RoomCreated{"room-x"},
      joined,
      ev::PeerEntered{{3, "Cy", kProps}},
      ev::PeerLeft{1, 2},
      ev::RoomPropsChanged{2, kProps},
      ev::PeerPropsChanged{1, 2, kProps},
      ev::MasterChanged{2, 2},
      ev::Call{1, {999, "spawnPrefab", kArgs}},
      ev::Instantiated{2, {"Player", {0, 1, 0}, glm::quat(0, 0, 1, 0), 0, {}, {2001}}},
      ev::Destroyed{0, {2001}},
      ev::OwnershipChanged{1, {2001, 1}},
      ev::Stream{2, {2001, 7.0, {Value::i16(45)}}},
      ev::SceneLoaded{1, {1}},
      ev::PeerRenamed{2, "Bobby"},
      ev::Pong{1.0, 2.0},
      ev::Kicked{"malformed message"},
      ev::Dropped{DropReason::RateLimit, "messages"},
      ev::Moved{"shard.example", 27017},
  };
}

template <class Message>
void expectRoundTrips(const std::vector<Message>& samples) {
  ASSERT_EQ(samples.size(), std::variant_size_v<Message>);  // one sample of every kind
  for (const Message& m : samples) {
    // Comparison is by bytes: encode, decode, encode again. A field that decode loses or alters
    // shows up as a difference in the second encoding, and the messages need no equality operator
    // of their own.
    Bytes bytes;
    ASSERT_TRUE(encode(m, bytes));
    Message back;
    std::string error;
    ASSERT_TRUE(decode(bytes, back, &error)) << error;
    EXPECT_EQ(back.index(), m.index());
    Bytes again;
    ASSERT_TRUE(encode(back, again));
    EXPECT_EQ(again, bytes) << "kind " << m.index();
  }
}

TEST(Protocol, EveryOperationAndEventRoundTrips) {
  expectRoundTrips(sampleOperations());
  expectRoundTrips(sampleEvents());
}

// Two lower-case digits per byte, high half first, so 0xFD becomes "fd". The comma joins both
// appends into the one statement of the loop.
std::string hex(const Bytes& bytes) {
  std::string out;
  for (uint8_t b : bytes) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
  return out;
}

// A relayed message is its sender, then what the sender sent, byte for byte
// as these were written before the event and the operation shared their
// fields: a peer on another build still reads them.
TEST(Protocol, RelayedMessagesKeepTheirWireForm) {
  const std::vector<Value> args = {Value::peer(2), Value::i16(90)};
  auto bytesOf = [](const auto& message) {
    Bytes out;
    EXPECT_TRUE(encode(message, out));
    return hex(out);
  };
  // The expected side is written out as literals instead of being built by encode, so a change in
  // the encoder cannot move both sides together. A row that fails here means peers on another
  // build would read the message differently.
  const std::pair<std::string, std::string> rows[] = {
      {bytesOf(Operation(op::RemoteCall{CallTarget::Peer, 3, {1001, "m", args}})),
       "0a0603000000e903000001006d02000b02000000025a00"},
      {bytesOf(Event(ev::Call{2, {1001, "m", args}})), "0b02000000e903000001006d02000b02000000025a0000"},
      {bytesOf(Event(ev::Instantiated{2, {"P", {0, 0, 0}, glm::quat(1, 0, 0, 0), 1, {}, {2001}}})),
       "0c020000000100500000000000000000000000000000000000000000000000000000803f0100000100d107000000"},
      {bytesOf(Event(ev::Stream{2, {2001, 7.0, {Value::i16(45)}}})), "0f02000000d10700000000000000001c400100022d00"},
  };
  for (const auto& [got, want] : rows) EXPECT_EQ(got, want);
}

// The short form of a relayed state update: the same event back, the game's
// update (a packed placement and the turret) in 31 bytes where the full form
// takes 37, and no cut, padded or bent one decodes.
TEST(Protocol, AStateUpdateInItsShortFormComesBackTheSame) {
  const ev::Stream game{
      3, {3001, 12.345678, {Value::list({Value::packed(PackedPosition{{100, 0, 200}}), Value::packed(PackedRotation{7})}),
                            Value::i16(30)}}};
  // Besides the game's own update these try a negative view and time, an empty payload, and ids at
  // both ends of int32_t, where a variable-length number is longest.
  const ev::Stream cases[] = {game, ev::Stream{1, {-5, -1.0, {}}}, ev::Stream{INT32_MAX, {INT32_MIN, 1e9, {Value()}}}};
  for (const ev::Stream& s : cases) {
    Bytes bytes;
    ASSERT_TRUE(encodeCompact(s, bytes));
    Event back;
    std::string error;
    // The ordinary decode reads the short form too, and the result is a plain ev::Stream, so a
    // receiver needs no second path for it.
    ASSERT_TRUE(decode(bytes, back, &error)) << error;
    const auto* got = std::get_if<ev::Stream>(&back);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->sender, s.sender);
    EXPECT_EQ(got->viewId, s.viewId);
    // Exact equality on a double: the short form has to carry the time unrounded, unlike the
    // packed values in the payload.
    EXPECT_EQ(got->time, s.time);
    EXPECT_EQ(got->payload, s.payload);
    // These calls write into back, which got points into, so every check through got has to come
    // before this loop.
    for (size_t n = 0; n < bytes.size(); ++n)
      EXPECT_FALSE(decode(std::span<const uint8_t>(bytes.data(), n), back)) << "cut at " << n;
    bytes.push_back(0);
    EXPECT_FALSE(decode(bytes, back)) << "with a trailing byte";
  }
  Bytes full, compact;
  ASSERT_TRUE(encode(Event(game), full));
  ASSERT_TRUE(encodeCompact(game, compact));
  // Both sizes are fixed, not just their order. A change to either form that costs or saves a byte
  // has to be made here as well.
  EXPECT_EQ(full.size(), 37u);
  EXPECT_EQ(compact.size(), 31u);
  // kind, sender 3, view 3001, time 12.345678, one value: a nil
  EXPECT_EQ(hex([] {
              Bytes b;
              encodeCompact(ev::Stream{3, {3001, 0.5, {Value()}}}, b);
              return b;
            }()),
            "fd06f22e000000000000e03f0100");
  // Each row breaks one thing. In the second, four varint bytes carry 28 bits and the fifth may
  // add only 4, but 0x1F holds 5; what follows is well formed, so the number alone is at fault. In
  // the third, the count says five values and one byte is left.
  const std::pair<const char*, Bytes> bent[] = {
      {"a varint of six bytes", {0xFD, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
      {"a varint past 32 bits", {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"more values than bytes", {0xFD, 0x02, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0x05, 0x00}},
  };
  for (const auto& [what, bytes] : bent) {
    Event out;
    EXPECT_FALSE(decode(bytes, out)) << what;
  }
}

template <class Message>
void expectEveryPrefixRejected(const std::vector<Message>& samples) {
  for (const Message& m : samples) {
    Bytes bytes;
    ASSERT_TRUE(encode(m, bytes));
    // Starting at 0 tries the empty message too, and stopping short of size() leaves out the whole
    // message, which does decode. A prefix that passed would mean some field ends where the input
    // ends and not where its length says.
    for (size_t n = 0; n < bytes.size(); ++n) {
      Message out;
      EXPECT_FALSE(decode(std::span<const uint8_t>(bytes.data(), n), out)) << "kind " << m.index() << " cut at " << n;
    }
    // A decoder that stops after the last field and ignores the rest would accept this, so decode
    // has to insist on using up its input.
    bytes.push_back(0);
    Message out;
    EXPECT_FALSE(decode(bytes, out)) << "kind " << m.index() << " with a trailing byte";
  }
}

TEST(Protocol, CutOrPaddedMessagesAreRejected) {
  expectEveryPrefixRejected(sampleOperations());
  expectEveryPrefixRejected(sampleEvents());
}

TEST(Protocol, UnknownKindsAndEnumValuesAreRejected) {
  Operation op;
  // Zero and the number of kinds plus one lie just outside the valid range on either side.
  const Bytes unknown = {static_cast<uint8_t>(std::variant_size_v<Operation> + 1)};
  EXPECT_FALSE(decode(unknown, op));
  const Bytes zero = {0};
  EXPECT_FALSE(decode(zero, op));

  // Start from a message that encodes properly and bend a single byte, so nothing but the target
  // can be the reason for the refusal.
  Bytes call;
  ASSERT_TRUE(encode(Operation(op::RemoteCall{CallTarget::Peer, 2, {1, "m", {}}}), call));
  call[1] = static_cast<uint8_t>(CallTarget::Last) + 1;  // the target byte follows the kind
  std::string error;
  EXPECT_FALSE(decode(call, op, &error));
  // The text matters as much as the failure: it shows that the range check refused the message and
  // not some later field.
  EXPECT_EQ(error, "enum out of range");
}

TEST(Protocol, NamesAndViewListsKeepTheirCaps) {
  Bytes bytes;
  // Each of these three is exactly one over its cap: one byte in a name, one view in an object,
  // one room in a list. The writer refuses them by returning false.
  EXPECT_FALSE(encode(Operation(op::Hello{kProtocolVersion, std::string(kMaxNameBytes + 1, 'n')}), bytes));
  EXPECT_FALSE(encode(Operation(op::Instantiate{"P", {}, {}, 0, {}, std::vector<int32_t>(kMaxViewsPerObject + 1, 1)}),
                      bytes));
  EXPECT_FALSE(encode(Operation(op::JoinRandomPassingBy{{}, std::vector<std::string>(kMaxRoomsPassedBy + 1, "r")}),
                      bytes));
  // A reader holds a hostile count to the same cap.
  ASSERT_TRUE(encode(Operation(op::JoinRandomPassingBy{{}, {}}), bytes));
  // With no names in it the message ends in the count of the list, so the last byte can be
  // overwritten to claim one name too many.
  bytes.back() = static_cast<uint8_t>(kMaxRoomsPassedBy + 1);
  // As many names follow as the count claims, each a two-byte length of 1 and the letter r.
  // Without them the message would be refused for being short, and the cap would go untested.
  for (size_t i = 0; i <= kMaxRoomsPassedBy; ++i) bytes.insert(bytes.end(), {1, 0, 'r'});
  Operation out;
  std::string error;
  EXPECT_FALSE(decode(bytes, out, &error));
  EXPECT_EQ(error, "too many names");
}

TEST(Protocol, CallTargetsSayWhoRunsThem) {
  struct Row {
    CallTarget target;
    bool buffered, local, echoed;
  };
  // No row has both local and echoed set: a sender that ran its call at once and also got it back
  // would run it twice.
  const Row rows[] = {
      {CallTarget::All, false, true, false},          {CallTarget::Others, false, false, false},
      {CallTarget::AllBuffered, true, true, false},   {CallTarget::OthersBuffered, true, false, false},
      {CallTarget::AllViaServer, false, false, true}, {CallTarget::AllBufferedViaServer, true, false, true},
      {CallTarget::Peer, false, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(callTargetIsBuffered(r.target), r.buffered);
    EXPECT_EQ(callTargetRunsLocally(r.target), r.local);
    EXPECT_EQ(callTargetEchoesToSender(r.target), r.echoed);
  }
}

}  // namespace
}  // namespace net

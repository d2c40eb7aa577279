/*
 * Turns operations and events into bytes and back, and gives their kinds and reasons readable
 * names. To encode, the variant's index becomes the kind byte and the message's own `fields` list
 * hands its members to an Encoder; to decode, the kind byte picks the alternative and the same
 * list drives a Decoder. Neither direction stops at the first error by itself: a failure is kept
 * in the writer or reader and turned into the returned bool at the end. State updates have a
 * second, shorter form with its own kind, which the event decoder looks for before the general
 * path.
 */
#include "net/protocol.h"

#include <algorithm>
#include <climits>

namespace net {

bool callTargetIsBuffered(CallTarget t) {
  return t == CallTarget::AllBuffered || t == CallTarget::OthersBuffered || t == CallTarget::AllBufferedViaServer;
}

// The ViaServer targets are left out because their sender gets the call back from the server. No
// target is in both this list and the echo list, so the sender doesn't run one call twice.
bool callTargetRunsLocally(CallTarget t) { return t == CallTarget::All || t == CallTarget::AllBuffered; }

bool callTargetEchoesToSender(CallTarget t) {
  return t == CallTarget::AllViaServer || t == CallTarget::AllBufferedViaServer;
}

const char* refusalName(Refusal r) {
  switch (r) {
    case Refusal::NoRoomFound: return "no room found";
    case Refusal::RoomExists: return "room exists";
    case Refusal::RoomNotFound: return "room not found";
    case Refusal::RoomFull: return "room full";
    case Refusal::RoomClosed: return "room closed";
    case Refusal::ServerFull: return "server full";
    case Refusal::AlreadyInRoom: return "already in a room";
    case Refusal::NotInRoom: return "not in a room";
    case Refusal::PropertiesConflict: return "properties conflict";
    case Refusal::NotAllowed: return "not allowed";
    case Refusal::UnknownView: return "unknown view";
    case Refusal::UnknownPeer: return "unknown peer";
    case Refusal::BadViewIds: return "bad view ids";
    case Refusal::MasterActive: return "the master is active";
    case Refusal::OverShare: return "over the sender's share";
    case Refusal::OverCap: return "over the cap";
    case Refusal::ServerBudget: return "server memory budget reached";
    case Refusal::TooManyRooms: return "too many rooms";
    case Refusal::SceneNotAllowed: return "scene not allowed";
    case Refusal::NoSuchElement: return "no such array element";
    case Refusal::MasterKey: return "the master's value";
    case Refusal::LevelRule: return "a level change no player may make";
    case Refusal::MasterCall: return "the master's call";
    case Refusal::ObjectCap: return "over the objects a player may hold";
  }
  // Reached for a number that is no enumerator. With no default in the switch, a compiler that
  // warns about unhandled enumerators can point out a new reason that has no text yet.
  return "?";
}

const char* dropReasonName(DropReason r) {
  switch (r) {
    case DropReason::Malformed: return "malformed message";
    case DropReason::Oversized: return "message over size cap";
    case DropReason::BrokenRule: return "against the protocol";
    case DropReason::Version: return "protocol version";
    case DropReason::HelloTimeout: return "no hello in time";
    case DropReason::AddressLimit: return "too many connections from one address";
    case DropReason::RateLimit: return "over the rate limit";
    case DropReason::SendQueueFull: return "not taking in what the server sends";
    case DropReason::ShuttingDown: return "server shutting down";
  }
  return "?";
}

// The sum is taken in 64 bits, where two int32 values can't overflow, and clamped afterwards:
// 2147483647 plus 1 gives 2147483648, which comes back as 2147483647 instead of wrapping to a
// negative number.
int32_t changedElement(int32_t current, ElementChange how, int32_t value) {
  if (how == ElementChange::Set) return value;
  const int64_t sum = static_cast<int64_t>(current) + value;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

const char* operationName(size_t index) {
  static constexpr const char* kNames[] = {
      "hello",       "join lobby", "join random",  "create room",         "join room",   "leave room",
      "set nickname", "set room properties", "set peer properties", "remote call", "remove buffered calls",
      "instantiate", "destroy",    "transfer ownership", "set master", "stream", "load scene", "ping",
      "join random passing by", "join or create room", "change array element"};
  // Compares the counts alone. The order is for the maintainer to keep: a name must stand at the
  // position its type has in the variant.
  static_assert(std::size(kNames) == std::variant_size_v<Operation>);
  // The index may come straight from a byte on the wire, as in ev::Refused::operation, so one past
  // the table gives "?" and isn't used to read it.
  return index < std::size(kNames) ? kNames[index] : "?";
}

const char* eventName(size_t index) {
  static constexpr const char* kNames[] = {
      "welcome", "lobby joined", "refused", "room created", "joined", "peer entered", "peer left",
      "room properties changed", "peer properties changed", "master changed", "call", "instantiated",
      "destroyed", "ownership changed", "stream", "scene loaded", "peer renamed", "pong", "kicked", "dropped",
      "moved"};
  static_assert(std::size(kNames) == std::variant_size_v<Event>);
  // As for the operations, the assert above checks the number of names and not their order.
  return index < std::size(kNames) ? kNames[index] : "?";
}

namespace {

// Writes each field of a message; the same `fields` lists drive the decoder,
// so the two can never disagree on the order.
class Encoder {
 public:
  explicit Encoder(WireWriter& w) : w_(w) {}
  void operator()(bool v) { w_.boolean(v); }
  void operator()(uint8_t v) { w_.u8(v); }
  void operator()(uint16_t v) { w_.u16(v); }
  void operator()(int32_t v) { w_.i32(v); }
  void operator()(double v) { w_.f64(v); }
  void operator()(const std::string& v) { w_.text(v); }
  void operator()(const glm::vec3& v) { w_.f32(v.x), w_.f32(v.y), w_.f32(v.z); }
  void operator()(const glm::quat& q) { w_.f32(q.x), w_.f32(q.y), w_.f32(q.z), w_.f32(q.w); }
  void operator()(const Properties& v) { w_.properties(v); }
  void operator()(const std::vector<Value>& v) { w_.values(v); }
  void operator()(CallTarget v) { w_.u8(static_cast<uint8_t>(v)); }
  void operator()(Refusal v) { w_.u8(static_cast<uint8_t>(v)); }
  void operator()(DropReason v) { w_.u8(static_cast<uint8_t>(v)); }
  void operator()(ElementChange v) { w_.u8(static_cast<uint8_t>(v)); }
  void operator()(const RoomOptions& v) { RoomOptions::fields(*this, v); }
  void operator()(const PeerInfo& v) { PeerInfo::fields(*this, v); }
  void operator()(const std::vector<PeerInfo>& list) {
    // The count travels in one byte. Without this check a list of 300 would be announced as 44,
    // and the reader would take the remaining peers for the fields that follow.
    if (list.size() > kMaxPeersInSnapshot) w_.fail();
    w_.u8(static_cast<uint8_t>(list.size()));
    for (const PeerInfo& p : list) (*this)(p);
  }
  // Names have a tighter cap than plain text, and the decoder applies the same one. Changing a
  // field between a(...) and a.name(...) therefore changes what is accepted on both sides.
  void name(const std::string& v) { w_.text(v, kMaxNameBytes); }
  void names(const std::vector<std::string>& v, size_t max) {
    if (v.size() > max) w_.fail();
    w_.u8(static_cast<uint8_t>(v.size()));
    for (const std::string& n : v) name(n);
  }
  void viewIds(const std::vector<int32_t>& v) {
    if (v.size() > kMaxViewsPerObject) w_.fail();
    w_.i32s(v);
  }

 private:
  WireWriter& w_;
};

// The counterpart of Encoder: it needs an overload for each field type the lists use, reading the
// same widths in the same order. Reads go on after a failure, so ok() is tested before a count
// that was read is used to size a list.
class Decoder {
 public:
  explicit Decoder(WireReader& r) : r_(r) {}
  void operator()(bool& v) { v = r_.boolean(); }
  void operator()(uint8_t& v) { v = r_.u8(); }
  void operator()(uint16_t& v) { v = r_.u16(); }
  void operator()(int32_t& v) { v = r_.i32(); }
  void operator()(double& v) { v = r_.f64(); }
  void operator()(std::string& v) { v = r_.text(); }
  void operator()(glm::vec3& v) {
    v.x = r_.f32();
    v.y = r_.f32();
    v.z = r_.f32();
  }
  void operator()(glm::quat& q) {
    q.x = r_.f32();
    q.y = r_.f32();
    q.z = r_.f32();
    q.w = r_.f32();
  }
  void operator()(Properties& v) { v = r_.properties(); }
  void operator()(std::vector<Value>& v) { v = r_.values(); }
  void operator()(CallTarget& v) { v = static_cast<CallTarget>(enumeration(CallTarget::Last)); }
  void operator()(Refusal& v) { v = static_cast<Refusal>(enumeration(Refusal::Last)); }
  void operator()(DropReason& v) { v = static_cast<DropReason>(enumeration(DropReason::Last)); }
  void operator()(ElementChange& v) { v = static_cast<ElementChange>(enumeration(ElementChange::Last)); }
  void operator()(RoomOptions& v) { RoomOptions::fields(*this, v); }
  void operator()(PeerInfo& v) { PeerInfo::fields(*this, v); }
  void operator()(std::vector<PeerInfo>& list) {
    const size_t n = r_.u8();
    // A peer takes at least one byte, so a count above the bytes left can't be true. A count of
    // 200 with 10 bytes left fails here, before 200 entries are allocated.
    if (n > r_.remaining()) r_.fail("peer count beyond packet");
    if (!r_.ok()) return;
    list.resize(n);
    for (PeerInfo& p : list) (*this)(p);
  }
  void name(std::string& v) { v = r_.text(kMaxNameBytes); }
  void names(std::vector<std::string>& v, size_t max) {
    const size_t n = r_.u8();
    // `max` comes from the message's field list, the same value the encoder checked: with
    // kMaxRoomsPassedBy at 16, a count of 17 fails before the resize.
    if (n > max) r_.fail("too many names");
    if (!r_.ok()) return;
    v.resize(n);
    for (std::string& name : v) name = r_.text(kMaxNameBytes);
  }
  void viewIds(std::vector<int32_t>& v) { v = r_.i32s(kMaxViewsPerObject); }

 private:
  template <class E>
  uint8_t enumeration(E last) {
    // Relies on enumerators running from 0 to Last without gaps. CallTarget::Last is Peer, 6, so a
    // byte of 7 fails, and 0 is returned to keep the cast on a declared enumerator. A new
    // enumerator must also move Last, or its byte is refused here.
    const uint8_t v = r_.u8();
    if (v > static_cast<uint8_t>(last)) r_.fail("enum out of range");
    return r_.ok() ? v : 0;
  }
  WireReader& r_;
};

template <class V>
bool encodeMessage(const V& message, Bytes& out) {
  // The buffer can be reused from message to message. It isn't cleared again on failure, so
  // callers must go by the result and not by whether `out` has bytes.
  out.clear();
  WireWriter w(out);
  // One is added so that 0 is no valid kind: Hello goes out as 1 and ChangeArrayElement, at index
  // 20, as 21.
  w.u8(static_cast<uint8_t>(message.index() + 1));
  Encoder e(w);
  std::visit([&](const auto& m) { std::decay_t<decltype(m)>::fields(e, m); }, message);
  return w.ok();
}

// Builds alternative `index` of V and reads its fields.
template <class V, size_t I = 0>
void decodeAlternative(size_t index, Decoder& d, V& out) {
  // Turns a runtime index into a compile-time type by trying I = 0, 1, 2 and so on; index 2
  // matches at the third step. Past the last alternative nothing is instantiated, which ends the
  // recursion.
  if constexpr (I < std::variant_size_v<V>) {
    if (index == I) {
      // A fresh alternative replaces whatever `out` held, so no field of an earlier message
      // survives. It is filled in place, so after a failed decode `out` may hold a half-read
      // message.
      auto& m = out.template emplace<I>();
      std::variant_alternative_t<I, V>::fields(d, m);
      return;
    }
    decodeAlternative<V, I + 1>(index, d, out);
  }
}

template <class V>
bool decodeMessage(std::span<const uint8_t> data, V& out, std::string* error) {
  WireReader r(data);
  const uint8_t kind = r.u8();
  // Must come before the subtraction below: kind 0 would become a huge index that matches no
  // alternative, and the message would pass without having been built.
  if (r.ok() && (kind == 0 || kind > std::variant_size_v<V>)) r.fail("unknown message kind");
  if (r.ok()) {
    Decoder d(r);
    decodeAlternative(kind - 1, d, out);
  }
  // Bytes left over mean that the two sides disagree on the fields, so the message is refused even
  // though each field could be read.
  if (r.ok() && !r.finished()) r.fail("trailing bytes");
  if (!r.ok() && error) *error = r.error();
  return r.ok();
}

}  // namespace

bool encode(const Operation& op, Bytes& out) { return encodeMessage(op, out); }
bool encode(const Event& ev, Bytes& out) { return encodeMessage(ev, out); }
bool decode(std::span<const uint8_t> data, Operation& out, std::string* error) {
  return decodeMessage(data, out, error);
}
bool decode(std::span<const uint8_t> data, Event& out, std::string* error) {
  // The compact kind lies far above the number of events and would be refused as unknown by
  // decodeMessage. Empty data goes there too, and fails on reading the kind.
  if (data.empty() || data[0] != kCompactStreamKind) return decodeMessage(data, out, error);
  WireReader r(data.subspan(1));
  // Read into a local and moved to `out` at the end, so here a failure leaves the caller's event
  // as it was. The reads must keep the order in which encodeCompact writes.
  ev::Stream s;
  s.sender = r.signedVarint();
  s.viewId = r.signedVarint();
  s.time = r.f64();
  const uint32_t n = r.varint();
  // The count is checked against the list cap and the bytes left before the loop, which also stops
  // at the first item that fails to read.
  if (r.ok() && (n > kMaxListLength || n > r.remaining())) r.fail("count beyond packet");
  for (uint32_t i = 0; i < n && r.ok(); ++i) s.payload.push_back(r.listItem());
  if (r.ok() && !r.finished()) r.fail("trailing bytes");
  if (!r.ok()) {
    if (error) *error = r.error();
    return false;
  }
  // The result is an ordinary ev::Stream, so receivers needn't know which form arrived.
  out = std::move(s);
  return true;
}

bool encodeCompact(const ev::Stream& stream, Bytes& out) {
  out.clear();
  WireWriter w(out);
  w.u8(kCompactStreamKind);
  w.signedVarint(stream.sender);
  w.signedVarint(stream.viewId);
  w.f64(stream.time);
  // Too long a payload makes the result false. The min below merely keeps the count within its
  // cap; it doesn't shorten the list to something that may be sent.
  if (stream.payload.size() > kMaxListLength) w.fail();
  w.varint(static_cast<uint32_t>(std::min(stream.payload.size(), kMaxListLength)));
  for (const Value& v : stream.payload) w.listItem(v);
  return w.ok();
}

}  // namespace net

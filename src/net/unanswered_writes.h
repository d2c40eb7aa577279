#pragma once
// The local peer's property writes that the server has not answered yet, in
// the order they were sent.
//
// The server takes writes in one order and relays each to every peer, the
// writer included, on the one ordered channel that carries room state; a write
// it refuses is answered with a refusal instead. So the answers come back in
// the order the writes went, and while a write of a key is unanswered, any
// value of that key the server relays was taken in before it: the writer's own
// older write, or another peer's that the newer local write will replace on
// the server too. Applying it would undo the newer local value until the
// answer came (a hit judged on health the previous hit had already spent).
// An array element change is replayed instead: the relayed array holds
// everything the server took in before it, and the local copy shows it with
// the unanswered changes on top, as the server will once it takes them in.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "net/protocol.h"

namespace net {

class UnansweredWrites {
 public:
  // Room writes (whole values or an array element) come back as one kind of
  // event, peer writes as another.
  enum class Kind { Room, Peer };
  // The kind of write an operation is, if it is one.
  static std::optional<Kind> kindOf(size_t operation);

  // `peer` is 0 for room properties. A conditional write changed nothing
  // locally, so it holds no key back, but it is answered too.
  void wrote(PeerNumber peer, const Properties& changes, bool conditional);
  void changedArray(const op::ChangeArrayElement& change);
  // The server answered the oldest write of this kind: relayed it back to
  // us, or refused it. False when that is not the oldest one waiting (an
  // answer this client cannot place): everything waiting is forgotten, so
  // relayed values are taken as they come, as without this record.
  bool answered(Kind kind);
  void clear() { waiting_.clear(); }
  bool empty() const { return waiting_.empty(); }

  // Whether an unanswered whole write of `key` holds the relayed value back.
  bool holdsBack(PeerNumber peer, const std::string& key) const;
  // Applies the unanswered element changes of room key `key` to `array`.
  void replayElements(const std::string& key, std::vector<int32_t>& array) const;

 private:
  struct Write {
    Kind kind = Kind::Room;
    PeerNumber peer = 0;
    std::vector<std::string> keys;
    std::optional<op::ChangeArrayElement> element;
  };
  std::deque<Write> waiting_;
};

}  // namespace net

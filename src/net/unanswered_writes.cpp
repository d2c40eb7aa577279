/*
 * Keeps a queue of local property writes: wrote() and changedArray() append, answered() takes from
 * the front, and holdsBack() and replayElements() scan whatever still waits.
 */
#include "net/unanswered_writes.h"

#include <algorithm>

namespace net {

std::optional<UnansweredWrites::Kind> UnansweredWrites::kindOf(size_t operation) {
  if (operation == kOperationIndex<op::SetRoomProps> || operation == kOperationIndex<op::ChangeArrayElement>)
    return Kind::Room;
  if (operation == kOperationIndex<op::SetPeerProps>) return Kind::Peer;
  return std::nullopt;
}

void UnansweredWrites::wrote(PeerNumber peer, const Properties& changes, bool conditional) {
  Write w{peer == 0 ? Kind::Room : Kind::Peer, peer, {}, std::nullopt};
  // The entry is queued even without keys, so its answer has something to remove and later answers
  // still line up.
  if (!conditional) {
    for (const auto& [key, value] : changes) w.keys.push_back(key);
  }
  waiting_.push_back(std::move(w));
}

void UnansweredWrites::changedArray(const op::ChangeArrayElement& change) {
  // With no keys listed, holdsBack() cannot match this entry.
  waiting_.push_back(Write{Kind::Room, 0, {}, change});
}

bool UnansweredWrites::answered(Kind kind) {
  if (waiting_.empty() || waiting_.front().kind != kind) {
    waiting_.clear();
    return false;
  }
  waiting_.pop_front();
  return true;
}

bool UnansweredWrites::holdsBack(PeerNumber peer, const std::string& key) const {
  return std::any_of(waiting_.begin(), waiting_.end(), [&](const Write& w) {
    return w.peer == peer && std::find(w.keys.begin(), w.keys.end(), key) != w.keys.end();
  });
}

void UnansweredWrites::replayElements(const std::string& key, std::vector<int32_t>& array) const {
  // Oldest first, since each change works on the value the previous one left. Indexes beyond the
  // relayed array are skipped.
  for (const Write& w : waiting_) {
    if (!w.element || w.element->key != key || w.element->index >= array.size()) continue;
    int32_t& element = array[w.element->index];
    element = net::changedElement(element, w.element->how, w.element->value);
  }
}

}  // namespace net

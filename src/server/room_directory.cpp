/*
 * Keeps one process's rooms in a map under a mutex and hands out copies, so a result stays valid
 * after the lock is released. It also holds the choice of room for a random join, which works on a
 * caller's map and takes no lock itself.
 */
#include "server/room_directory.h"

#include <algorithm>

namespace server {

// The result points into rooms, so the caller must keep its lock until it has copied the listing.
const RoomListing* oldestJoinable(const std::map<std::string, RoomListing>& rooms,
                                  const std::vector<std::string>& passBy) {
  const RoomListing* best = nullptr;
  for (const auto& [name, listing] : rooms) {
    // The cheap tests go first, so passBy is searched only for a room that would beat the best so
    // far.
    if (!listing.joinableAtRandom() || (best && listing.order >= best->order)) continue;
    if (std::find(passBy.begin(), passBy.end(), name) == passBy.end()) best = &listing;
  }
  return best;
}

void MemoryDirectory::publish(RoomListing listing) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(listing.room);
  // An update keeps the first order; a new name takes the next number.
  listing.order = it == rooms_.end() ? nextOrder_++ : it->second.order;
  rooms_[listing.room] = std::move(listing);
}

void MemoryDirectory::withdraw(const std::string& room) {
  std::lock_guard lock(mutex_);
  rooms_.erase(room);
}

std::optional<RoomListing> MemoryDirectory::findOpen(const std::vector<std::string>& passBy) const {
  std::lock_guard lock(mutex_);
  const RoomListing* best = oldestJoinable(rooms_, passBy);
  return best ? std::optional<RoomListing>(*best) : std::nullopt;
}

std::optional<RoomListing> MemoryDirectory::find(const std::string& room) const {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(room);
  return it == rooms_.end() ? std::nullopt : std::optional<RoomListing>(it->second);
}

std::map<std::string, RoomListing> MemoryDirectory::all() const {
  std::lock_guard lock(mutex_);
  return rooms_;
}

}  // namespace server

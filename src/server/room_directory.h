#pragma once
// Where a server finds rooms it does not hold: every shard publishes its rooms
// here when they open, change or go, and the front port looks here before it
// answers a random join, a join by name or a create. The in-memory form serves
// one process; the Redis form is shared by several (see redis_directory.h).
// Every method may be called from any shard's thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct RoomListing {
  std::string room;
  std::string server;  // the id of the process that holds it
  std::string host;    // where clients reach its shard; empty: the host they reached us at
  uint16_t port = 0;
  int freeSeats = 0;
  bool open = true;    // visible and open: a random join may pick it
  uint64_t order = 0;  // when it was first published, on its server: random join takes the oldest

  bool joinableAtRandom() const { return open && freeSeats > 0; }
  bool operator==(const RoomListing&) const = default;
};

class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;
  // A room opened or changed (seats, open); `order` is filled in here.
  virtual void publish(RoomListing listing) = 0;
  virtual void withdraw(const std::string& room) = 0;
  // The oldest room a random join may take, this process's before others',
  // leaving out the rooms named in `passBy`.
  virtual std::optional<RoomListing> findOpen(const std::vector<std::string>& passBy = {}) const = 0;
  virtual std::optional<RoomListing> find(const std::string& room) const = 0;
};

// One process's rooms, in memory.
class MemoryDirectory : public RoomDirectory {
 public:
  void publish(RoomListing listing) override;
  void withdraw(const std::string& room) override;
  std::optional<RoomListing> findOpen(const std::vector<std::string>& passBy = {}) const override;
  std::optional<RoomListing> find(const std::string& room) const override;
  std::map<std::string, RoomListing> all() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, RoomListing> rooms_;
  uint64_t nextOrder_ = 1;
};

// The oldest listing a random join may take, of `rooms` less `passBy`; null for none.
const RoomListing* oldestJoinable(const std::map<std::string, RoomListing>& rooms,
                                  const std::vector<std::string>& passBy = {});

}  // namespace server

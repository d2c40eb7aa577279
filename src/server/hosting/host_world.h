#pragma once
// One hosted room's game world: headless, with no human and no pilot. It
// goes online through its link to the shard's core, makes the room, loads
// the match and is its master, every seat a bot until players come; players
// are seated by it as by any master. Once the room has had players and has
// none again for the empty-room time, it leaves, and the room goes.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/world.h"
#include "server/host_link.h"

namespace server {

class HostWorld {
 public:
  HostWorld(uint64_t seed, std::shared_ptr<HostLink> link, double emptySeconds);
  ~HostWorld();
  HostWorld(const HostWorld&) = delete;
  HostWorld& operator=(const HostWorld&) = delete;

  // One frame of game time.
  void step(double frame);
  // Its room is closed, or it could not start: the world may go.
  bool finished() const { return finished_; }
  const std::string& roomName() const { return roomName_; }
  engine::World& world() { return *world_; }

 private:
  void watchEmptiness();

  std::unique_ptr<engine::World> world_;
  double emptySeconds_;
  double emptySince_ = -1.0;  // game time since when no player is in the room; < 0: one is
  bool hadPlayers_ = false;
  bool wasInRoom_ = false;
  bool finished_ = false;
  std::string roomName_;
};

}  // namespace server

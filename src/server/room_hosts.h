#pragma once
// What a shard needs of the worlds that host its rooms: one more, on the far
// end of a link the shard has attached. The hosting threads themselves
// (server/hosting) sit above the game and are built into the program only.

#include <cstdint>
#include <memory>

#include "server/host_link.h"

namespace server {

class RoomHosts {
 public:
  virtual ~RoomHosts() = default;
  // Thread-safe: a host world for a new room, seeded, on the far end of `link`.
  virtual void host(std::shared_ptr<HostLink> link, uint64_t seed) = 0;
  // Stops every host thread and lets its worlds go.
  virtual void stop() = 0;
  // For tests: every host thread ends at once, as if killed, and its worlds
  // fall silent without saying goodbye.
  virtual void kill() = 0;
};

}  // namespace server

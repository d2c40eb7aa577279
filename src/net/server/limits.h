#pragma once
// The server's caps. A message that breaks one is not an honest mistake: the
// sending connection is dropped and everyone else goes on.

#include <cstddef>
#include <cstdint>

namespace server {

struct Limits {
  size_t maxPacketBytes = 32 * 1024;   // any one message
  size_t maxStreamBytes = 1024;        // one state-stream message
  size_t maxRoomPropKeys = 256;
  size_t maxRoomPropBytes = 32 * 1024;  // encoded size of all room properties
  size_t maxPeerPropKeys = 64;
  size_t maxPeerPropBytes = 8 * 1024;   // encoded size of one peer's properties
  size_t maxBufferedEntries = 4096;     // kept calls and instantiations per room
  size_t maxBufferedBytes = 1024 * 1024;
  uint8_t maxPeersPerRoom = 32;
  size_t maxRooms = 10000;
  int32_t maxTtlMs = 5 * 60 * 1000;
};

}  // namespace server

#pragma once
// The server's settings: every cap and time it holds connections and rooms
// to. A message that breaks the wire's rules, or a connection that sends too
// much or takes in too little, is dropped with a reason; a write that would
// pass a cap on kept state is refused to its writer, and everyone else goes on.
// torvane-server sets each of these from a flag of the same meaning.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace server {

struct Limits {
  // ---- messages ----
  size_t maxPacketBytes = 32 * 1024;  // any one message in; a bigger one drops its sender
  size_t maxStreamBytes = 1024;       // the values of one state-stream message

  // ---- each connection ----
  double helloSeconds = 5.0;           // from connecting to hello
  double messagesPerSecond = 500.0;    // sustained, in
  double messageBurst = 1000.0;        // at once, in (a master seating a full room sends ~200)
  double bytesPerSecond = 256 * 1024;  // sustained, in
  double byteBurst = 512 * 1024;       // at once, in
  size_t maxSendQueueBytes = 2 * 1024 * 1024;  // waiting for or awaiting acknowledgement by one peer
  size_t maxRoomsPerConnection = 4;            // rooms it made that still exist
  size_t maxNicknameBytes = 32;

  // ---- each address ----
  size_t maxConnectionsPerAddress = 16;  // a household behind one address

  // ---- each room ----
  uint8_t maxPeersPerRoom = 32;
  size_t maxRoomPropKeys = 512;         // a quarter of it is more than the master of a full room writes (75)
  size_t maxRoomPropBytes = 32 * 1024;  // encoded size of all room values
  size_t maxPeerPropKeys = 64;
  size_t maxPeerPropBytes = 8 * 1024;   // encoded size of one peer's values
  size_t maxBufferedEntries = 4096;     // kept calls and instantiations
  size_t maxBufferedBytes = 1024 * 1024;
  // What one writer (counted by address, so leaving and coming back gives no
  // fresh share) may hold of the room values and of the kept entries: at a
  // quarter, no one source can crowd the master out of the room's caps.
  double writerShare = 0.25;
  int32_t maxTtlMs = 60 * 1000;  // a room's player and empty-room time to live
  double sceneSeconds = 10.0;    // a room whose creator has loaded no scene by then takes no one else
  std::set<int32_t> roomScenes = {1};  // what a room may load: the match; every peer loads the menu itself
  std::set<std::string> ownPeerKeys = {"team"};  // peer values that not even the master writes for another
  double masterSilenceSeconds = 1.0;  // the master heard from less recently than this may be replaced

  // ---- what the game gives each peer to write (write_rules.cpp) ----
  // Room values only the master writes: the seat counts, and every bot's own
  // values (a stem followed by the bot's number, "health11").
  std::set<std::string> masterRoomKeys = {"playerSize", "botSize"};
  std::set<std::string> masterKeyStems = {"team", "name", "health", "shield", "ammo", "bullet"};
  // The levels array: anyone else only adds to the element of its own seat,
  // at most what one orb gives. A peer's seat is the one the master last gave
  // it, in the call `seatCall` to that peer (argument `seatArgument`), not
  // what the peer says of itself.
  std::string levelKey = "score";
  std::string seatCall = "spawnPrefab";
  size_t seatArgument = 1;
  int32_t maxLevelGain = 512;
  // Calls whose word counts only from the master; relayed from nobody else.
  std::set<std::string> masterCalls = {"Destroy"};
  // Objects a peer that is not the master may hold at once: its unit.
  size_t maxObjectsPerPlayer = 1;

  // ---- the whole server ----
  size_t maxRooms = 10000;
  size_t roomStateBudgetBytes = 256 * 1024 * 1024;  // everything all rooms keep, together
};

}  // namespace server

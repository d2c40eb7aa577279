#pragma once
// Every report a room client makes, as events that any number of parts of a
// peer subscribe to: the world's network system, the game, tests. What the
// server tells is applied to the client's local copy of the room before its
// event is raised. A message that relays what a peer did arrives as the
// protocol's own event (sender plus what it sent), not as a copy of it.

#include <cstddef>
#include <string>

#include "engine/event.h"
#include "net/protocol.h"

namespace net {

// A remote call as its handlers get it.
using IncomingCall = ev::Call;

struct RoomEvents {
  engine::Event<> connected;  // to the server (offline: at once)
  engine::Event<> lobbyJoined;
  engine::Event<Refusal, const std::string& /*detail*/> joinRandomFailed, createRoomFailed, joinRoomFailed;
  engine::Event<> roomCreated;  // in the room already, just before roomJoined
  engine::Event<> roomJoined;
  engine::Event<> roomLeft;
  // Peers by number; the client keeps a departed peer's last state readable.
  engine::Event<PeerNumber> peerEntered;
  engine::Event<PeerNumber> peerLeft;  // after the master change it caused, if any
  engine::Event<PeerNumber> peerRenamed;
  engine::Event<PeerNumber /*newMaster*/> masterChanged;
  engine::Event<const Properties& /*changes*/, PeerNumber /*sender*/> roomPropertiesChanged;
  engine::Event<PeerNumber /*peer*/, const Properties& /*changes*/, PeerNumber /*sender*/> peerPropertiesChanged;
  engine::Event<const ev::Call&> call;
  engine::Event<const ev::Instantiated&> instantiated;
  engine::Event<const ev::Destroyed&> destroyed;
  engine::Event<int32_t /*viewId*/, PeerNumber /*previous*/, PeerNumber /*owner*/> ownershipChanged;
  engine::Event<const ev::Stream&> stream;  // only the view's current owner's
  engine::Event<int32_t /*sceneIndex*/> sceneLoaded;  // the master set the room's scene
  // An operation the server refused (`operation` is its Operation index);
  // a conditional write that found other values is among them.
  engine::Event<size_t /*operation*/, Refusal, const std::string& /*detail*/> refused;
  engine::Event<const std::string& /*reason*/> disconnected;
};

}  // namespace net

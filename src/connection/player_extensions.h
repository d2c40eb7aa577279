#pragma once
// Per-participant shared values: team, health, shield, ammunition, bullet type.
//
// A human's values live in the player properties of the peer that owns its
// unit, one unsigned byte each. Bots have no peer of their own, so a bot keeps
// its values in room keys named by its bot number ("health3"). The forms that
// take a unit's view hide the difference.

#include <string>

#include "net/ids.h"

namespace net {
class NetView;
}

namespace connection {

struct PlayerExtensions {
  // ---- a peer ----
  // Also records the peer's nickname as the name of its seat.
  static int GetTeam(net::PeerNumber peer);
  static void SetTeam(net::PeerNumber peer, int teamIndex);
  // Whether the peer has been given a seat in this room: its "team" is written.
  static bool HasTeam(net::PeerNumber peer);
  // Forgets the local peer's seat before it enters a room, where it has none yet.
  static void ForgetTeam();
  static int GetHealth(net::PeerNumber peer);
  static void SetHealth(net::PeerNumber peer, int value);
  static int GetShield(net::PeerNumber peer);
  static void SetShield(net::PeerNumber peer, int value);
  static int GetAmmo(net::PeerNumber peer);
  // "ammo", and "bullet" in the same write when index >= 0.
  static void SetAmmo(net::PeerNumber peer, int value, int index);
  static int GetBullet(net::PeerNumber peer);
  static void SetBullet(net::PeerNumber peer, int value);
  // Health and shield to 0 in one write.
  static void Clear(net::PeerNumber peer);

  // ---- a unit, by its owner view ----
  static std::string GetName(const net::NetView& view);
  static int GetTeam(const net::NetView& view);
  static int GetHealth(const net::NetView& view);
  static void SetHealth(const net::NetView& view, int value);
  static int GetShield(const net::NetView& view);
  static void SetShield(const net::NetView& view, int value);
  static int DecreaseShield(const net::NetView& view, int value);
  static int GetAmmo(const net::NetView& view);
  static void SetAmmo(const net::NetView& view, int value, int index);
  static int DecreaseAmmo(const net::NetView& view, int value);
  static int GetBullet(const net::NetView& view);
  static void SetBullet(const net::NetView& view, int value);
  static void SetTeam(const net::NetView& view, int teamIndex);
  static void Clear(const net::NetView& view);

  // The bot number of the unit, or -1 for a human unit.
  static int BotNumber(const net::NetView& view);
};

}  // namespace connection

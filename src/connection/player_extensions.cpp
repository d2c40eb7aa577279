/*
 * Reads and writes the stats of a unit through one set of calls, choosing where each value is kept
 * at the time of the call. The forms that take a view first ask BotNumber: a negative answer leads
 * to the player properties of the view's owner, any other to a room key built from that number.
 * Nothing is cached here, so each read looks the value up again in the shared room state. The team
 * getters also write, copying a display name into the local GameManager.
 */
#include "connection/player_extensions.h"

#include "connection/game_manager.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/room_door.h"
#include "connection/network_manager.h"
#include "connection/room_extensions.h"
#include "connection/unit_seat.h"
#include "net/net_view.h"

namespace connection {

namespace {
// Gives 0 both for a peer that is not in the room and for a key never written, so a caller cannot
// tell either from a stored 0.
int peerValue(net::PeerNumber peer, const std::string& key) {
  const net::PeerState* p = room().peer(peer);
  if (!p) return 0;
  auto it = p->props.find(key);
  return it == p->props.end() ? 0 : it->second.toInt();
}

// Player values travel as one byte: only the low 8 bits of the int are sent.
net::Value asByte(int value) { return net::Value::u8(static_cast<uint8_t>(value & 0xFF)); }

void setPeerValues(net::PeerNumber peer, net::Properties changes) { room().setPeerProperties(peer, changes); }

// The team index comes from shared state and may arrive before a GameManager exists here, so both
// are checked before indexing. Only this peer's copy of the team is changed.
void nameSeat(int teamIndex, const std::string& name) {
  GameManager* gm = GameManager::GetInstance();
  if (!gm || teamIndex < 0 || teamIndex >= static_cast<int>(gm->teams.size())) return;
  gm->teams[static_cast<size_t>(teamIndex)].name = name;
}
}  // namespace

int PlayerExtensions::GetTeam(net::PeerNumber peer) {
  int team = peerValue(peer, keys::kTeam);
  const net::PeerState* p = room().peer(peer);
  nameSeat(team, p ? p->nickname : std::string());
  return team;
}

void PlayerExtensions::SetTeam(net::PeerNumber peer, int teamIndex) { setPeerValues(peer, {{keys::kTeam, asByte(teamIndex)}}); }

// Tests that the key is present rather than its value, because seat 0 is a real seat and GetTeam
// also returns 0 when no team is written.
bool PlayerExtensions::HasTeam(net::PeerNumber peer) {
  const net::PeerState* p = room().peer(peer);
  return p && p->props.count(keys::kTeam) != 0;
}

void PlayerExtensions::ForgetTeam() { setPeerValues(room().localPeer(), {{keys::kTeam, net::Value()}}); }
int PlayerExtensions::GetHealth(net::PeerNumber peer) { return peerValue(peer, keys::kHealth); }
void PlayerExtensions::SetHealth(net::PeerNumber peer, int value) { setPeerValues(peer, {{keys::kHealth, asByte(value)}}); }
int PlayerExtensions::GetShield(net::PeerNumber peer) { return peerValue(peer, keys::kShield); }
void PlayerExtensions::SetShield(net::PeerNumber peer, int value) { setPeerValues(peer, {{keys::kShield, asByte(value)}}); }
int PlayerExtensions::GetAmmo(net::PeerNumber peer) { return peerValue(peer, keys::kAmmo); }
int PlayerExtensions::GetBullet(net::PeerNumber peer) { return peerValue(peer, keys::kBullet); }
void PlayerExtensions::SetBullet(net::PeerNumber peer, int value) { setPeerValues(peer, {{keys::kBullet, asByte(value)}}); }

void PlayerExtensions::SetAmmo(net::PeerNumber peer, int value, int index) {
  net::Properties changes{{keys::kAmmo, asByte(value)}};
  if (index >= 0) changes[keys::kBullet] = asByte(index);
  setPeerValues(peer, changes);
}

// Ammunition, bullet type and team keep their values.
void PlayerExtensions::Clear(net::PeerNumber peer) {
  setPeerValues(peer, {{keys::kHealth, asByte(0)}, {keys::kShield, asByte(0)}});
}

// ---- by owner view ----

int PlayerExtensions::BotNumber(const net::NetView& view) {
  // A view without a UnitSeat gives -1 too, so it is handled as a human unit and its owner's
  // properties are used.
  const UnitSeat* seat = unitSeatOf(view);
  return seat ? seat->botNumber() : -1;
}

namespace {
int botValue(int aiid, const std::string& base) { return RoomExtensions::GetInt(room(), keys::botKey(base, aiid)); }

// A unit's value: the room key with the bot's number, or the owner's player property.
int unitValue(const net::NetView& view, const std::string& base) {
  int aiid = PlayerExtensions::BotNumber(view);
  return aiid < 0 ? peerValue(view.owner(), base) : botValue(aiid, base);
}

// The two stores differ in range: 300 is kept whole for a bot, but a human's byte keeps 300 & 0xFF
// = 44. Values for humans must stay within 0 to 255 to read back unchanged.
void setUnitValue(const net::NetView& view, const std::string& base, int value) {
  int aiid = PlayerExtensions::BotNumber(view);
  if (aiid < 0)
    setPeerValues(view.owner(), {{base, asByte(value)}});
  else
    RoomExtensions::SetInt(room(), keys::botKey(base, aiid), value);
}
}  // namespace

// A bot's name is found in two steps: its number picks a list in AiNames, and its shared name
// value picks the entry. Bot 2 with value 1 is called AiNames[2].Name[1]. An index out of range at
// either step gives an empty name.
std::string PlayerExtensions::GetName(const net::NetView& view) {
  int aiid = BotNumber(view);
  if (aiid < 0) {
    const net::PeerState* owner = room().peer(view.owner());
    return owner ? owner->nickname : std::string();
  }
  NetworkManagerCustom* manager = NetworkManagerCustom::GetInstance();
  if (!manager || aiid >= static_cast<int>(manager->AiNames.size())) return {};
  const auto& names = manager->AiNames[static_cast<size_t>(aiid)].Name;
  int index = botValue(aiid, keys::kName);
  return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)] : std::string();
}

int PlayerExtensions::GetTeam(const net::NetView& view) {
  int aiid = BotNumber(view);
  if (aiid < 0) return GetTeam(view.owner());
  int team = botValue(aiid, keys::kTeam);
  // The human branch has already named the seat inside the peer overload; a bot's seat is named
  // here.
  nameSeat(team, GetName(view));
  return team;
}

int PlayerExtensions::GetHealth(const net::NetView& view) { return unitValue(view, keys::kHealth); }
void PlayerExtensions::SetHealth(const net::NetView& view, int value) { setUnitValue(view, keys::kHealth, value); }
int PlayerExtensions::GetShield(const net::NetView& view) { return unitValue(view, keys::kShield); }
void PlayerExtensions::SetShield(const net::NetView& view, int value) { setUnitValue(view, keys::kShield, value); }
int PlayerExtensions::GetAmmo(const net::NetView& view) { return unitValue(view, keys::kAmmo); }
int PlayerExtensions::GetBullet(const net::NetView& view) { return unitValue(view, keys::kBullet); }
void PlayerExtensions::SetBullet(const net::NetView& view, int value) { setUnitValue(view, keys::kBullet, value); }

int PlayerExtensions::DecreaseShield(const net::NetView& view, int value) {
  int s = GetShield(view) - value;
  SetShield(view, s);
  return s;
}

void PlayerExtensions::SetAmmo(const net::NetView& view, int value, int index) {
  int aiid = BotNumber(view);
  if (aiid < 0) return SetAmmo(view.owner(), value, index);
  // Both keys go into one property change, as full ints rather than bytes.
  net::Properties changes{{keys::botKey(keys::kAmmo, aiid), net::Value::i32(value)}};
  if (index >= 0) changes[keys::botKey(keys::kBullet, aiid)] = net::Value::i32(index);
  room().setRoomProperties(changes);
}

// The bullet type falls back to 0 when the rounds run out.
int PlayerExtensions::DecreaseAmmo(const net::NetView& view, int value) {
  int a = GetAmmo(view) - value;
  // An index of -1 leaves the bullet type alone. With 5 rounds, using 2 stores 3 and keeps the
  // type, while using 5 stores 0 and resets the type in the same write.
  SetAmmo(view, a, a > 0 ? -1 : 0);
  return a;
}

void PlayerExtensions::SetTeam(const net::NetView& view, int teamIndex) { SetTeam(view.owner(), teamIndex); }
void PlayerExtensions::Clear(const net::NetView& view) { Clear(view.owner()); }

}  // namespace connection

#include "connection/room_extensions.h"

#include "connection/keys.h"
#include "connection/room_door.h"
#include "engine/trace.h"
#include "engine/world.h"

#include <algorithm>
#include <climits>

namespace connection {

namespace {
// Hands out a copy, so changing the result does nothing to the room until it is written back. A
// value of another type counts as missing.
std::optional<IntArray> readArray(const net::RoomClient& room, const std::string& key) {
  auto it = room.roomProperties().find(key);
  if (it == room.roomProperties().end()) return std::nullopt;
  if (auto* a = it->second.get<std::vector<int32_t>>()) return *a;
  return std::nullopt;
}

// The levels change here at once, where the writer sees them, as well as
// when the server's relay comes: the trace tells both, so that a reset and
// the orbs after it that one relay brings together still read as such.
void traceLevels(const net::RoomClient& room, const std::string& key) {
  engine::World* world = engine::World::current();
  if (key != keys::kScore || !world) return;
  if (auto levels = readArray(room, key)) engine::trace(*world, "score", {{"levels", *levels}});
}

// Indices are the callers' to keep in range; one outside it changes nothing
// rather than writing past the array. The server applies the change to the
// array it holds, so two peers adding in the same moment both count, and a
// reset is never undone by an older whole array.
std::optional<IntArray> changeElement(net::RoomClient& room, const std::string& key, int index, net::ElementChange how,
                                      int value) {
  if (index >= 0 && room.changeArrayElement(key, static_cast<size_t>(index), how, value)) traceLevels(room, key);
  return readArray(room, key);
}
}  // namespace

std::optional<IntArray> RoomExtensions::GetSize(bool isBot) { return GetSize(room(), isBot); }
std::optional<IntArray> RoomExtensions::GetScore() { return GetScore(room()); }
std::optional<IntArray> RoomExtensions::AddScore(int teamIndex, int value) { return AddScore(room(), teamIndex, value); }

std::optional<IntArray> RoomExtensions::GetSize(const net::RoomClient& room, bool isBot) {
  return readArray(room, isBot ? keys::kBotSize : keys::kPlayerSize);
}

// A seat count has one writer, the master, and is written as the value this
// master reads plus `value`: a master that stalled and seated a peer that the
// next master seated too writes the same 1, where two additions would count
// the peer twice. A count never goes below 0, where no refill would follow.
std::optional<IntArray> RoomExtensions::AddSize(net::RoomClient& room, int teamIndex, int value, bool isBot) {
  const std::string& key = isBot ? keys::kBotSize : keys::kPlayerSize;
  auto sizes = readArray(room, key);
  if (!sizes || teamIndex < 0 || teamIndex >= static_cast<int>(sizes->size())) return sizes;
  const int64_t next = static_cast<int64_t>((*sizes)[static_cast<size_t>(teamIndex)]) + value;
  const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(next, 0, INT32_MAX));
  return changeElement(room, key, teamIndex, net::ElementChange::Set, count);
}

std::optional<IntArray> RoomExtensions::GetScore(const net::RoomClient& room) { return readArray(room, keys::kScore); }

std::optional<IntArray> RoomExtensions::AddScore(net::RoomClient& room, int teamIndex, int value) {
  return changeElement(room, keys::kScore, teamIndex, net::ElementChange::Add, value);
}

std::optional<IntArray> RoomExtensions::ResetScore(net::RoomClient& room, int teamIndex) {
  auto score = GetScore(room);
  auto humans = GetSize(room, false);
  if (!score || !humans || teamIndex < 0 || teamIndex >= static_cast<int>(score->size()) ||
      teamIndex >= static_cast<int>(humans->size()))
    return score;
  if ((*humans)[static_cast<size_t>(teamIndex)] != 0) return score;
  return changeElement(room, keys::kScore, teamIndex, net::ElementChange::Set, keys::kStartLevel);
}

// Stores a position in the bot's list of names, not the text.
void RoomExtensions::SetName(net::RoomClient& room, int aiid, int nameIndex) {
  SetInt(room, keys::botKey(keys::kName, aiid), nameIndex);
}

void RoomExtensions::SetTeam(net::RoomClient& room, int aiid, int teamIndex) {
  SetInt(room, keys::botKey(keys::kTeam, aiid), teamIndex);
}

int RoomExtensions::GetInt(const net::RoomClient& room, const std::string& key) {
  auto it = room.roomProperties().find(key);
  return it == room.roomProperties().end() ? 0 : it->second.toInt();
}

void RoomExtensions::SetInt(net::RoomClient& room, const std::string& key, int value) {
  room.setRoomProperties({{key, net::Value::i32(value)}});
}

net::Properties RoomExtensions::InitialArrays() {
  // All three arrays have the same length because one seat index is used in each of them.
  return {{keys::kPlayerSize, net::Value::i32Array(IntArray(keys::kSeats, 0))},
          {keys::kBotSize, net::Value::i32Array(IntArray(keys::kSeats, 0))},
          {keys::kScore, net::Value::i32Array(IntArray(keys::kSeats, keys::kStartLevel))}};
}

}  // namespace connection

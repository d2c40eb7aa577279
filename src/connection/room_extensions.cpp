/*
 * Keeps the per-seat arrays (humans, bots, levels) and the per-bot numbers in the room's shared
 * properties. Each change to an array reads a copy, alters one element and writes the whole array
 * back. Results are empty when the room has no such array, so callers check before indexing.
 */
#include "connection/room_extensions.h"

#include "connection/keys.h"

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

// Indices are the callers' to keep in range; one outside it changes nothing
// rather than writing past the array.
std::optional<IntArray> addToElement(net::RoomClient& room, const std::string& key, int index, int value) {
  auto array = readArray(room, key);
  if (!array || index < 0 || index >= static_cast<int>(array->size())) return array;
  (*array)[static_cast<size_t>(index)] += value;
  // The whole array is sent, so writing from an outdated copy would also put back old values in
  // the other slots.
  room.setRoomProperties({{key, net::Value::i32Array(*array)}});
  return array;
}
}  // namespace

std::optional<IntArray> RoomExtensions::GetSize(const net::RoomClient& room, bool isBot) {
  return readArray(room, isBot ? keys::kBotSize : keys::kPlayerSize);
}

std::optional<IntArray> RoomExtensions::AddSize(net::RoomClient& room, int teamIndex, int value, bool isBot) {
  return addToElement(room, isBot ? keys::kBotSize : keys::kPlayerSize, teamIndex, value);
}

std::optional<IntArray> RoomExtensions::GetScore(const net::RoomClient& room) { return readArray(room, keys::kScore); }

std::optional<IntArray> RoomExtensions::AddScore(net::RoomClient& room, int teamIndex, int value) {
  return addToElement(room, keys::kScore, teamIndex, value);
}

std::optional<IntArray> RoomExtensions::ResetScore(net::RoomClient& room, int teamIndex) {
  auto score = GetScore(room);
  auto humans = GetSize(room, false);
  if (!score || !humans || teamIndex < 0 || teamIndex >= static_cast<int>(score->size()) ||
      teamIndex >= static_cast<int>(humans->size()))
    return score;
  // Only a slot with no human in it is reset, so the order against AddSize matters: freeSeat
  // lowers the count first, while seating a newcomer raises it first to keep the level.
  if ((*humans)[static_cast<size_t>(teamIndex)] != 0) return score;
  (*score)[static_cast<size_t>(teamIndex)] = keys::kStartLevel;
  room.setRoomProperties({{keys::kScore, net::Value::i32Array(*score)}});
  return score;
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

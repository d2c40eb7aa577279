/*
 * Reads a seat's count straight from the room's arrays and turns each change into a difference for
 * AddSize, writing nothing when the seat has no count or already holds the result.
 */
#include "connection/seat_counts.h"

#include <algorithm>
#include <optional>

#include "connection/room_door.h"
#include "connection/room_extensions.h"

namespace connection {

namespace {
// The count as stored, or nothing when the seat has none.
std::optional<int> stored(const net::RoomClient& room, int teamIndex, bool isBot) {
  auto counts = RoomExtensions::GetSize(room, isBot);
  if (!counts || teamIndex < 0 || teamIndex >= static_cast<int>(counts->size())) return std::nullopt;
  return (*counts)[static_cast<size_t>(teamIndex)];
}
}  // namespace

int SeatCounts::Of(const net::RoomClient& room, int teamIndex, bool isBot) {
  return std::max(0, stored(room, teamIndex, isBot).value_or(0));
}

bool SeatCounts::IsNegative(const net::RoomClient& room, int teamIndex, bool isBot) {
  return stored(room, teamIndex, isBot).value_or(0) < 0;
}

void SeatCounts::CountOut(net::RoomClient& room, int teamIndex, bool isBot) {
  const std::optional<int> count = stored(room, teamIndex, isBot);
  // A count below 0 is left as it is here; Set is what lifts it.
  if (!count || *count <= 0) return;
  RoomExtensions::AddSize(room, teamIndex, -1, isBot);
}

void SeatCounts::CountOut(int teamIndex, bool isBot) { CountOut(room(), teamIndex, isBot); }

void SeatCounts::Set(net::RoomClient& room, int teamIndex, int value, bool isBot) {
  const std::optional<int> count = stored(room, teamIndex, isBot);
  value = std::max(0, value);
  if (!count || *count == value) return;
  // The difference is taken from the raw count, not from Of: with -2 stored and 1 wanted, 3 is
  // added and gives 1, while 1 - 0 would end at 0.
  RoomExtensions::AddSize(room, teamIndex, value - *count, isBot);
}

}  // namespace connection

#pragma once
// The room's shared match state: seat counts and levels. Every read and write
// of these keys goes through here.
//
// Array updates change the local copy first and then write the whole array,
// so a read on the same peer right after sees the new element before the
// server relays it. Seating relies on that order: adding the human to
// "playerSize" before resetting the slot keeps the slot's level.

#include <optional>
#include <vector>

#include "net/value.h"

namespace net {
class RoomClient;
}

namespace connection {

using IntArray = std::vector<int32_t>;

struct RoomExtensions {
  // The current room's arrays, for game code that holds no room client.
  static std::optional<IntArray> GetSize(bool isBot);
  static std::optional<IntArray> GetScore();
  static std::optional<IntArray> AddScore(int teamIndex, int value);

  static std::optional<IntArray> GetSize(const net::RoomClient& room, bool isBot);
  static std::optional<IntArray> AddSize(net::RoomClient& room, int teamIndex, int value, bool isBot);
  static std::optional<IntArray> GetScore(const net::RoomClient& room);
  // Whether the rules can produce this level: never below zero, and never
  // past the last threshold of the doubling series of grants (half the int),
  // which no match's orbs come close to: a seat gains at most one orb's worth
  // a grant. Any other is a peer's lie: it is shown to nobody and stored in
  // no profile.
  static constexpr int kHighestLevel = INT32_MAX / 2;
  static bool IsReachableLevel(int32_t level) { return level >= 0 && level <= kHighestLevel; }
  static std::optional<IntArray> AddScore(net::RoomClient& room, int teamIndex, int value);
  // Back to the start level, unless a human holds the slot.
  static std::optional<IntArray> ResetScore(net::RoomClient& room, int teamIndex);
  static void SetName(net::RoomClient& room, int aiid, int nameIndex);
  static void SetTeam(net::RoomClient& room, int aiid, int teamIndex);

  // A scalar room value; absent reads as 0.
  static int GetInt(const net::RoomClient& room, const std::string& key);
  static void SetInt(net::RoomClient& room, const std::string& key, int value);
  // The three arrays at their start values, for the room's creator.
  static net::Properties InitialArrays();
};

}  // namespace connection

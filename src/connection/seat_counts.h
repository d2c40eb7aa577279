#pragma once
// The seat counts, "playerSize" and "botSize", changed so that they stay
// true to the seats: a count is never below 0. A count is the number of
// humans or bots that hold a seat; one below 0 would mean one left that was
// never counted in, so taking one away from a seat whose count is already 0
// changes nothing (and a count that reads below 0 is read as 0).

#include "net/ids.h"

namespace net {
class RoomClient;
}

namespace connection {

struct SeatCounts {
  // The seat's count; 0 when the array is missing or too short, and never below 0.
  static int Of(const net::RoomClient& room, int teamIndex, bool isBot);
  // Whether the seat's count reads below 0 (only a lost or doubled change makes one).
  static bool IsNegative(const net::RoomClient& room, int teamIndex, bool isBot);
  // One fewer in the seat, unless its count is already 0.
  static void CountOut(net::RoomClient& room, int teamIndex, bool isBot);
  // The same in the current room.
  static void CountOut(int teamIndex, bool isBot);
  // The seat's count set to `value` (0 or more), by adding the difference.
  static void Set(net::RoomClient& room, int teamIndex, int value, bool isBot);
};

}  // namespace connection

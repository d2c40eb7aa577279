// The seat a unit carries: seating, the shared values and the seat upkeep
// tell humans from bots by it alone, so it must say the right thing for
// every seat, and a bot must still go when asked while its brain is off.
#include <gtest/gtest.h>

#include "connection/unit_seat.h"
#include "match_fixture.h"

using namespace match_test;
using connection::keys::kBotSize;
using connection::keys::kPlayerSize;

namespace {
connection::UnitSeat* seatIn(engine::World& w, int seat) {
  combat::Player* unit = unitInSeat(w, seat);
  return unit ? unit->sceneObject().component<connection::UnitSeat>() : nullptr;
}
}  // namespace

// An offline match: the human in seat 0, and in every other seat k the bot
// numbered k, whose values live in the room keys that end in k.
TEST(UnitSeat, EverySeatSaysWhoSitsInIt) {
  app::Session s({});
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
  s.run(1);
  engine::World& w = s.peer(0);
  engine::World::Scope in(w);
  struct Row {
    int seat;
    connection::SeatKind kind;
    int botNumber;
    const char* healthKey;  // where the unit's health is kept; "" for the owner's player values
  };
  const Row rows[] = {{0, connection::SeatKind::Human, -1, ""},
                      {1, connection::SeatKind::Bot, 1, "health1"},
                      {5, connection::SeatKind::Bot, 5, "health5"},
                      {11, connection::SeatKind::Bot, 11, "health11"}};
  for (const Row& row : rows) {
    connection::UnitSeat* found = seatIn(w, row.seat);
    ASSERT_NE(found, nullptr) << "seat " << row.seat;
    connection::UnitSeat& seat = *found;
    EXPECT_EQ(seat.kind(), row.kind) << "seat " << row.seat;
    EXPECT_EQ(seat.botNumber(), row.botNumber) << "seat " << row.seat;
    EXPECT_EQ(connection::PlayerExtensions::BotNumber(seat.view()), row.botNumber) << "seat " << row.seat;
    EXPECT_TRUE(seat.alive()) << "seat " << row.seat;
    if (*row.healthKey == 0) continue;
    connection::RoomExtensions::SetInt(connection::room(), row.healthKey, 3);
    EXPECT_EQ(connection::PlayerExtensions::GetHealth(seat.view()), 3) << "seat " << row.seat;
  }
}

// A bot whose brain is switched off still makes way for a human who joins
// into its seat: the removal is the seat's, not the running brain's.
TEST(UnitSeat, AHeldBotStillMakesWayForAJoiner) {
  app::Session s(onlinePeers(2, false));
  s.pilot(1)->allowedToPlay = false;
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
  s.run(0.5);
  test_support::holdBots(s.peer(0));
  s.pilot(1)->allowedToPlay = true;
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(1); }));
  s.run(1);
  engine::World& w = s.peer(0);
  EXPECT_EQ(roomArray(w, kPlayerSize)[1], 1);
  EXPECT_EQ(roomArray(w, kBotSize)[1], 0) << "the held bot is counted out";
  EXPECT_EQ(unitsPerSeat(w)[1], 1) << "and gone: one unit in the seat";
  engine::World::Scope in(w);
  connection::UnitSeat* inSeat1 = seatIn(w, 1);
  ASSERT_NE(inSeat1, nullptr);
  EXPECT_FALSE(inSeat1->isBot());
}

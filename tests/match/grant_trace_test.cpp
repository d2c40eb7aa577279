/*
 * Runs an offline session with a trace file, raises the local player's score by hand and reads the
 * trace back, expecting exactly one grant event for that player.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "common/scratch_folder.h"
#include "match_fixture.h"
#include "progression/upgrade_manager.h"

using namespace match_test;
using progression::upgradeManager;

// Offline the levels come from orbs the next issue brings; here the score is raised by hand.
TEST(GrantTrace, TheLocalLevelPassingSixteenWritesAGrantOnTheOwnersPeer) {
  test_support::ScratchFolder dir;
  app::SessionOptions o;
  // The deleter closes the file once the last shared owner lets go, so the session can write as
  // long as it holds the trace.
  o.trace.reset(std::fopen(dir.file("grant.jsonl").c_str(), "w"), [](std::FILE* f) { std::fclose(f); });
  app::Session s(o);
  // The weapon upgrades a new player starts with, as the main menu stores them.
  for (int i = upgradeManager::kFirstUpgrade; i < upgradeManager::kWeaponUpgradeEnd; ++i)
    s.peer(0).prefs().setInt(std::string(upgradeManager::upgradeList[static_cast<size_t>(i)]), 0);
  // The score can only be added once the player has a seat.
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
  {
    // Makes the peer's world current for the room and seat lookups below.
    engine::World::Scope in(s.peer(0));
    connection::RoomExtensions::AddScore(connection::room(), localSeat(s.peer(0)), 9);
  }
  s.run(0.5);
  // Lines may still sit in the stream's buffer, and the file is read while it remains open for
  // writing.
  std::fflush(o.trace.get());
  std::ifstream in(dir.file("grant.jsonl"));
  std::string line;
  std::vector<nlohmann::json> grants;
  while (std::getline(in, line))
    if (auto j = nlohmann::json::parse(line); j["ev"] == "grant") grants.push_back(j);
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(grants[0]["team"], 0);
  EXPECT_EQ(grants[0]["peer"], 1);
  // The granted upgrade must be one of those stored above; kWeaponUpgradeEnd itself is excluded.
  EXPECT_TRUE(std::find(upgradeManager::upgradeList.begin() + upgradeManager::kFirstUpgrade,
                        upgradeManager::upgradeList.begin() + upgradeManager::kWeaponUpgradeEnd,
                        grants[0]["upgrade"].get<std::string>()) !=
              upgradeManager::upgradeList.begin() + upgradeManager::kWeaponUpgradeEnd);
}

/*
 * Checks how players are ordered by level and whether the ranking board remembers being hidden.
 * The ordering tests send seats through the sort and then into two text columns, with no world
 * needed. The board tests build a toggle and its panel, and build them again in the same world to
 * stand for the next match, so the stored "showRanking" value is all that links the two.
 */
#include <gtest/gtest.h>

#include "engine/world.h"
#include "progression/ranking.h"

using progression::rankColumns;
using progression::rankingProfiles;
using progression::sortByLevel;

namespace {
constexpr double kFrame = engine::Time::kFixedFrame;

// Numbers the seats by position. The number travels with the level through the sort, and that is
// how a name is still found afterwards.
std::vector<rankingProfiles> seats(const std::vector<int>& levels) {
  std::vector<rankingProfiles> out;
  for (size_t t = 0; t < levels.size(); ++t) out.push_back({static_cast<int>(t), levels[t]});
  return out;
}
}  // namespace

// In the first case the levels 8, 32, 8, 16 sort to seats 1, 3, 0, 2, which gives B, D, A, C:
// seats 0 and 2 tie at 8 and keep their order.
TEST(RankingOrder, HighestFirstAndEqualLevelsInSeatOrder) {
  struct Case {
    std::vector<int> levels;
    std::vector<std::string> names;
    std::string nameColumn, levelColumn;
  } cases[] = {
      {{8, 32, 8, 16}, {"A", "B", "C", "D"}, "B\nD\nA\nC\n", "32\n16\n8\n8\n"},
      {{8, 8, 8}, {"A", "B", "C"}, "A\nB\nC\n", "8\n8\n8\n"},
      {{64, 8, 16}, {"", "B", "C"}, "C\nB\n", "16\n8\n"},  // an empty seat is left out, even the highest
      {{8, 8}, {"", ""}, "", ""},
      {{10, 20, 20, 5, 20}, {"A", "B", "C", "D", "E"}, "B\nC\nE\nA\nD\n", "20\n20\n20\n10\n5\n"},
  };
  for (const Case& c : cases) {
    auto columns = rankColumns(sortByLevel(seats(c.levels)), c.names);
    EXPECT_EQ(columns.names, c.nameColumn);
    EXPECT_EQ(columns.levels, c.levelColumn);
  }
}

// The board's toggle with its panel, in a match scene.
class RankingBoard : public ::testing::Test {
 protected:
  RankingBoard() : scope(world) {}
  progression::Ranking& makeBoard() {
    auto& toggleObject = world.createObject("Ranking Toggle");
    toggle = &toggleObject.addComponent<engine::Toggle>();
    // Switched on before the board component exists, so an off state seen later can only come from
    // what the board read from the store.
    toggle->setIsOn(true);
    auto& board = toggleObject.addComponent<progression::Ranking>();
    panel = &world.createObject("Board");
    board.ranking = engine::Ref<engine::SceneObject>(panel);
    // The board starts in this frame, so its panel reference has to be set by now.
    world.step(kFrame);
    return board;
  }
  engine::World world;
  engine::World::Scope scope;
  engine::Toggle* toggle = nullptr;
  engine::SceneObject* panel = nullptr;
};

TEST_F(RankingBoard, ShownWhenNothingIsStoredAndTheStartWritesNothing) {
  makeBoard();
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(panel->activeFlag());
  EXPECT_FALSE(world.prefs().hasKey("showRanking"));
}

TEST_F(RankingBoard, SwitchedOffItStaysHiddenInTheNextMatch) {
  makeBoard();
  toggle->click();
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(world.prefs().getInt("showRanking", -1), 0);
  // Both objects go at once, while the world and its store stay, as between two matches on one
  // device.
  world.destroyNow(toggle->sceneObject());
  world.destroyNow(*panel);
  makeBoard();
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(panel->activeFlag());
  toggle->click();
  EXPECT_EQ(world.prefs().getInt("showRanking", -1), 1);
}

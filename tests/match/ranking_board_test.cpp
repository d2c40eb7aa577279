// The ranking board of a running match, as the local player sees it.
#include <gtest/gtest.h>

#include <sstream>

#include "match_fixture.h"
#include "progression/ranking.h"

namespace {
// Each entry in a board column ends with a newline, and getline gives no empty entry after the
// last one, so twelve rows of "8\n" come back as exactly twelve strings.
std::vector<std::string> lines(const std::string& column) {
  std::vector<std::string> out;
  std::istringstream in(column);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}
}  // namespace

TEST(RankingBoardInAMatch, ListsEverySeatByLevelAndFollowsTheScore) {
  app::Session s(app::SessionOptions{});
  engine::World& world = s.peer(0);
  ASSERT_TRUE(match_test::runUntil(s, 20, [&] { return match_test::units(world).size() == 12; }));
  s.run(1);
  engine::World::Scope in(world);
  auto* gm = connection::GameManager::GetInstance();
  ASSERT_TRUE(gm && gm->ranking);
  progression::Ranking& board = *gm->ranking;
  // The names are taken from the manager's teams in seat order, so an index here is a seat number
  // and can be compared with board rows before and after the scores change.
  std::vector<std::string> seatOrder;
  for (const auto& team : gm->teams) seatOrder.push_back(team.name);
  EXPECT_EQ(lines(board.rankingText->text), seatOrder) << "equal levels keep seat order";
  EXPECT_EQ(board.levelText->text, [] {
    std::string all;
    for (int i = 0; i < 12; ++i) all += "8\n";
    return all;
  }());

  // Everyone starts at 8, so 24 more puts seat 5 at 32 and 8 more puts seat 9 at 16. The other ten
  // stay tied at 8, and seat 0 leads them because ties keep seat order.
  connection::RoomExtensions::AddScore(connection::room(), 5, 24);
  connection::RoomExtensions::AddScore(connection::room(), 9, 8);
  s.run(0.1);
  auto names = lines(board.rankingText->text);
  auto levels = lines(board.levelText->text);
  ASSERT_EQ(names.size(), 12u);
  EXPECT_EQ(names[0], seatOrder[5]);
  EXPECT_EQ(names[1], seatOrder[9]);
  EXPECT_EQ(names[2], seatOrder[0]);
  EXPECT_EQ((std::vector<std::string>{levels[0], levels[1], levels[2]}), (std::vector<std::string>{"32", "16", "8"}));
}

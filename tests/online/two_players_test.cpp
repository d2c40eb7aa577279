// Two players on one machine, as the README shows them: a room server and
// two clients started at the same moment, who meet in one room.
#include "online_match.h"

#include <set>

using namespace online_test;

namespace {
constexpr double kMatchSeconds = 10;
constexpr double kExitSeconds = 60;
}  // namespace

TEST(TwoPlayers, StartedAtTheSameMomentShareOneRoom) {
  OnlineMatch m;
  ASSERT_TRUE(m.ready()) << m.server().transcript();
  m.startClient(kMatchSeconds);
  m.startClient(kMatchSeconds);
  const auto exits = m.waitForExits(kExitSeconds);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("client " + std::to_string(i + 1));
    EXPECT_EQ(exits[i], 0) << m.client(i).transcript();
    EXPECT_EQ(seatTable(m.client(i)).size(), 12u) << m.client(i).transcript();
    std::set<int> humanSeats;
    for (const Json& e : m.events(i, "seat"))
      if (!e["bot"].get<bool>()) humanSeats.insert(e["team"].get<int>());
    EXPECT_EQ(humanSeats, (std::set<int>{0, 1})) << "both players seated in this client's room";
  }
  m.pump();
  const std::string log = m.server().transcript();
  size_t made = 0;
  for (size_t at = log.find(" created by "); at != std::string::npos; at = log.find(" created by ", at + 1)) ++made;
  EXPECT_EQ(made, 1u) << log;
}

#pragma once
// The ranking board of a match: every seated participant, humans and bots,
// by in-match level, highest first, beside a column of the levels. Rebuilt
// from the room's "score" whenever a room value changes and whenever the
// match manager asks (a unit was built). A stored preference remembers
// whether the player keeps the board open.

#include <string>
#include <vector>

#include "engine/widgets.h"
#include "engine/world.h"

namespace progression {

struct rankingProfiles {
  int playerteam = 0;
  int playerlevel = 0;
  friend bool operator==(const rankingProfiles&, const rankingProfiles&) = default;
};

// Highest level first; equal levels keep the order they came in (seat order).
std::vector<rankingProfiles> sortByLevel(const std::vector<rankingProfiles>& entries);

// The two columns of the board, line for line, each line ending in "\n".
// A seat whose name is empty holds its place in the order but is not listed.
struct RankColumns {
  std::string names, levels;
};
RankColumns rankColumns(const std::vector<rankingProfiles>& sorted, const std::vector<std::string>& seatNames);

// Sits on the board's toggle.
class Ranking : public engine::Behaviour {
 public:
  engine::Ref<engine::SceneObject> ranking;  // the board panel
  engine::Ref<engine::Text> rankingText;     // names
  engine::Ref<engine::Text> levelText;       // levels
  std::vector<rankingProfiles> playerRanks;

  void onStart() override;
  void onDestroyed() override;
  // The player switched the toggle; the scene shows or hides the panel.
  void RankingClicked(bool logic);
  void updateRank();

 private:
  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace progression

/*
 * Turns the room's shared scores into the two text columns of the ranking and stores whether the
 * player wants them shown. A room property change runs updateRank, which pairs each seat with its
 * level, sorts the pairs and joins them with the seat names. The toggle works apart from this
 * path: it writes the preference, and the columns are rebuilt even while the panel is hidden.
 */
#include "progression/ranking.h"

#include "connection/game_manager.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/network_manager.h"
#include "connection/room_extensions.h"

namespace progression {

using connection::PrefsKeys;

namespace {
constexpr int kShown = 1;
constexpr int kHidden = 0;

int seatCount() {
  auto* manager = connection::NetworkManagerCustom::GetInstance();
  return manager ? manager->maxPlayers : connection::keys::kSeats;
}

// The display name of every seat; "" where nobody sits or no match runs.
std::vector<std::string> seatNames(int seats) {
  std::vector<std::string> names(static_cast<size_t>(seats));
  if (auto* gm = connection::GameManager::GetInstance())
    for (size_t t = 0; t < names.size() && t < gm->teams.size(); ++t) names[t] = gm->teams[t].name;
  return names;
}

// A missing shared value reads as 0.
int levelOf(int seat) {
  auto score = connection::RoomExtensions::GetScore();
  if (!score || seat < 0 || seat >= static_cast<int>(score->size())) return 0;
  return (*score)[static_cast<size_t>(seat)];
}
}  // namespace

std::vector<rankingProfiles> sortByLevel(const std::vector<rankingProfiles>& entries) {
  std::vector<rankingProfiles> sorted;
  for (const rankingProfiles& entry : entries) {
    // An entry goes in behind all those of an equal or higher level, which keeps ties in input
    // order: levels 3, 5, 3 from seats 0, 1, 2 come out as seats 1, 0, 2.
    auto place = sorted.begin();
    while (place != sorted.end() && place->playerlevel >= entry.playerlevel) ++place;
    sorted.insert(place, entry);
  }
  return sorted;
}

RankColumns rankColumns(const std::vector<rankingProfiles>& sorted, const std::vector<std::string>& seatNames) {
  RankColumns columns;
  for (const rankingProfiles& entry : sorted) {
    // A negative team turns into a huge unsigned number here, so the single bound check below
    // drops it too.
    const auto seat = static_cast<size_t>(entry.playerteam);
    if (seat >= seatNames.size() || seatNames[seat].empty()) continue;
    columns.levels += std::to_string(entry.playerlevel) + "\n";
    columns.names += seatNames[seat] + "\n";
  }
  return columns;
}

void Ranking::onStart() {
  // With nothing stored the board is shown, and so it is for any stored int other than 0.
  const bool shown = world().prefs().getInt(PrefsKeys::showRanking, kShown) != kHidden;
  auto* toggle = sceneObject().component<engine::Toggle>();
  if (toggle) toggle->setIsOn(shown);
  if (ranking) ranking->setActive(shown);
  // Heard only from now on, so setting the stored state above writes nothing.
  if (toggle) subscriptions_.push_back(toggle->valueChanged.subscribe([this](bool on) { RankingClicked(on); }));
  subscriptions_.push_back(
      connection::netEvents().roomPropertiesChanged.subscribe([this](const net::Properties&, net::PeerNumber) { updateRank(); }));
}

// Both handlers capture this object, so their subscriptions must not outlive it.
void Ranking::onDestroyed() { subscriptions_.clear(); }

void Ranking::RankingClicked(bool logic) {
  world().prefs().setInt(PrefsKeys::showRanking, logic ? kShown : kHidden);
  world().prefs().save(&world().log());
}

void Ranking::updateRank() {
  const int seats = seatCount();
  playerRanks.clear();
  for (int t = 0; t < seats; ++t) playerRanks.push_back({t, levelOf(t)});
  RankColumns columns = rankColumns(sortByLevel(playerRanks), seatNames(seats));
  if (levelText) levelText->text = columns.levels;
  if (rankingText) rankingText->text = columns.names;
}

}  // namespace progression

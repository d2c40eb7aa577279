/*
 * Keeps a running tally per seat from three sources: death news, changes of the room's score
 * property, and upgrade grants. The handlers add to seats_ as events arrive, while the upgrades
 * held are read from the live units at the moment of asking. results() joins the two, and both the
 * printed table and the JSON are built from it, so they must be asked for while the world still
 * has its units.
 */
#include "app/match_summary.h"

#include <algorithm>

#include "combat/player.h"
#include "connection/net_access.h"
#include "connection/room_extensions.h"
#include "progression/grant_news.h"

namespace app {

namespace {
// Guards each use of a team number as an index: cast to size_t, a -1 would become a huge one.
bool isSeat(int team) { return team >= 0 && team < connection::keys::kSeats; }
}  // namespace

MatchSummary::MatchSummary(engine::World& world) : world_(world) {
  engine::World::Scope in(world);
  subscriptions_.push_back(combat::deathNews(world).subscribe([this](const combat::Death& d) { count(d); }));
  subscriptions_.push_back(
      connection::netEvents().roomPropertiesChanged.subscribe([this](const net::Properties& changes, net::PeerNumber) {
        auto it = changes.find(connection::keys::kScore);
        if (it == changes.end()) return;
        // The pointer is null when the property holds another type; such a change is passed over.
        if (const auto* levels = it->second.get<std::vector<int32_t>>()) seeLevels(*levels);
      }));
  subscriptions_.push_back(progression::grantNews(world).subscribe([this](const progression::Grant& g) {
    if (isSeat(g.team)) seats_[static_cast<size_t>(g.team)].grants.push_back({world_.time().timeExact(), g.upgrade});
  }));
}

// Each counted death adds one either to a killer's seat or to deathsWithoutKiller_, so the two
// together equal the deaths. Seat 2 killed by seat 5 gives 2 a death and 5 a kill; if the same
// death is a fall, 5 gets nothing. A victim outside the seats is not counted at all.
void MatchSummary::count(const combat::Death& death) {
  if (!isSeat(death.team)) return;
  SeatTally& victim = seats_[static_cast<size_t>(death.team)];
  ++victim.deaths;
  if (death.fell) ++victim.falls;
  if (!death.fell && isSeat(death.by) && death.by != death.team)
    ++seats_[static_cast<size_t>(death.by)].kills;
  else
    ++deathsWithoutKiller_;
}

void MatchSummary::seeLevels(const std::vector<int32_t>& levels) {
  // A list shorter than the seats leaves the rest as they were, and a later drop in level does not
  // lower the best one.
  for (size_t seat = 0; seat < seats_.size() && seat < levels.size(); ++seat)
    if (connection::RoomExtensions::IsReachableLevel(levels[seat]))
      seats_[seat].bestLevel = std::max(seats_[seat].bestLevel, static_cast<int>(levels[seat]));
}

std::array<std::vector<std::string>, connection::keys::kSeats> MatchSummary::upgradesHeld() const {
  engine::World::Scope in(world_);
  std::array<std::vector<std::string>, connection::keys::kSeats> held;
  for (combat::Player* unit : world_.findAll<combat::Player>()) {
    // A unit queued for destruction can still be found; its old list must not overwrite that of a
    // new unit in the same seat.
    if (unit->sceneObject().destroyQueued()) continue;
    int team = unit->team();
    if (isSeat(team)) held[static_cast<size_t>(team)] = unit->upgrades;
  }
  return held;
}

std::vector<SeatResult> MatchSummary::results() const {
  auto held = upgradesHeld();
  std::vector<SeatResult> out;
  for (size_t seat = 0; seat < seats_.size(); ++seat) out.push_back({static_cast<int>(seat), seats_[seat], held[seat]});
  return out;
}

void MatchSummary::print(std::FILE* out) const {
  std::fprintf(out, "%-5s %-6s %-7s %-6s %s\n", "seat", "kills", "deaths", "best", "upgrades");
  for (const SeatResult& r : results()) {
    std::string names;
    for (const std::string& u : r.upgrades) names += (names.empty() ? "" : ", ") + u;
    const SeatTally& t = r.tally;
    std::fprintf(out, "%-5d %-6d %-7d %-6d %s\n", r.seat, t.kills, t.deaths, t.bestLevel, names.c_str());
  }
}

nlohmann::ordered_json MatchSummary::toJson() const {
  nlohmann::ordered_json seats = nlohmann::ordered_json::array();
  int kills = 0, deaths = 0;
  for (const SeatResult& r : results()) {
    const SeatTally& t = r.tally;
    nlohmann::ordered_json grants = nlohmann::ordered_json::array();
    for (const TimedGrant& g : t.grants) grants.push_back({{"t", g.t}, {"upgrade", g.upgrade}});
    seats.push_back({{"seat", r.seat},
                     {"kills", t.kills},
                     {"deaths", t.deaths},
                     {"falls", t.falls},
                     {"bestLevel", t.bestLevel},
                     {"upgrades", r.upgrades},
                     {"grants", grants}});
    kills += t.kills;
    deaths += t.deaths;
  }
  return {{"seats", seats}, {"kills", kills}, {"deaths", deaths}, {"deathsWithoutKiller", deathsWithoutKiller_}};
}

bool MatchSummary::writeFile(const std::string& file, std::FILE* err) const {
  if (file.empty()) return true;
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (!f) {
    std::fprintf(err, "torvane: cannot write the summary file %s\n", file.c_str());
    return false;
  }
  std::string text = toJson().dump(2) + "\n";
  bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the test so that the file is closed even after a short write. Buffered
  // text may reach the disk only then, so a full disk can show up here and not in fwrite.
  if (std::fclose(f) == 0 && written) return true;
  std::fprintf(err, "torvane: cannot write the summary file %s\n", file.c_str());
  return false;
}

}  // namespace app

/*
 * Reduces the matches to a report by cutting each unit's life into windows of time, sorting the
 * windows into strata, and setting the holders of a stratum against its others. buildReport is the
 * way in: it adds up the totals and then calls a helper per section, each walking the records
 * afresh and sharing no state. Upgrade rows and profile rows both end in compare and differ in how
 * the strata are filled: by pilot and grant number for upgrades, in a single stratum for profiles.
 * Groups too thin to compare still get a row, with their effects left unset.
 */
#include "sim/balance_report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "progression/upgrade_manager.h"

namespace sim {

namespace {
constexpr double kSecondsPerMinute = 60;

// One unit watched for a while.
struct Window {
  double minutes = 0;
  int kills = 0;
  int deaths = 0;
  int bestLevel = 0;
};

// Units are compared only with units of the same pilot at the same grant of their life.
using StratumKey = std::pair<std::string, int>;
using Strata = std::map<StratumKey, std::vector<Window>>;

struct UpgradeGroups {
  Strata holders, others;
};

bool diedAtEnd(const Life& life) { return life.end == kEndDeath || life.end == kEndFall; }

std::string pilotOf(const SeatRecord& seat) { return seat.profile == kAutopilotProfile ? kAutopilotProfile : "bot"; }

// deathCounts is false for a window that stops before the life does, so a later death is not
// charged to it. A window from 30 s to 90 s of a life that ends in a shot at 120 s gives 1 minute
// and 0 deaths.
Window watch(const Life& life, double start, double stop, bool deathCounts) {
  Window w;
  w.minutes = (stop - start) / kSecondsPerMinute;
  w.kills = life.killsBetween(start, stop);
  w.deaths = deathCounts && diedAtEnd(life) ? 1 : 0;
  w.bestLevel = life.bestLevelBetween(start, stop);
  return w;
}

// Takes all recorded kills, not only those up to the end of the life. The recorder also adds kills
// that land after the unit has died, and these count here.
Window wholeLife(const Life& life) {
  return {life.seconds() / kSecondsPerMinute, static_cast<int>(life.kills.size()), diedAtEnd(life) ? 1 : 0,
          life.bestLevel()};
}

// Each window weighs the same in the mean level. Kills and deaths are handed on as a count with
// its minutes, not as a quotient per window, so a window of zero length causes no division here.
GroupStats statsOf(const std::vector<Window>& windows) {
  GroupStats g;
  std::vector<double> best;
  std::vector<Exposure> kills, deaths;
  for (const Window& w : windows) {
    g.minutes += w.minutes;
    best.push_back(w.bestLevel);
    kills.push_back({static_cast<double>(w.kills), w.minutes});
    deaths.push_back({static_cast<double>(w.deaths), w.minutes});
  }
  g.count = static_cast<int>(windows.size());
  g.bestLevel = meanOf(best);
  g.killsPerMinute = rateOf(kills);
  g.deathsPerMinute = rateOf(deaths);
  return g;
}

double minutesOf(const std::vector<Window>& windows) {
  double m = 0;
  for (const Window& w : windows) m += w.minutes;
  return m;
}

// b is null when no other unit reached the stratum. The minutes are checked as well as the sizes
// because a grant at the very end of a life leaves a window of 0 minutes, and a rate needs some
// time to stand on.
bool comparable(const std::vector<Window>& a, const std::vector<Window>* b) {
  return b && static_cast<int>(a.size()) >= kLeastCompared && static_cast<int>(b->size()) >= kLeastCompared &&
         minutesOf(a) > 0 && minutesOf(*b) > 0;
}

// Each matched stratum weighs by its share of the matched holders, so the weights add up to 1.
// With 30 and 10 holders they are 0.75 and 0.25, and effects of 0.4 and 0.8 give 0.3 + 0.2 = 0.5.
Comparison compare(const Strata& holders, const Strata& others) {
  Comparison c;
  std::vector<Window> allHolders;
  // These point into the caller's maps, which must stay unchanged until the function returns.
  std::vector<std::pair<const std::vector<Window>*, const std::vector<Window>*>> matched;
  int matchedHolders = 0;
  for (const auto& [key, h] : holders) {
    allHolders.insert(allHolders.end(), h.begin(), h.end());
    auto o = others.find(key);
    if (!comparable(h, o == others.end() ? nullptr : &o->second)) continue;
    matched.push_back({&h, &o->second});
    matchedHolders += static_cast<int>(h.size());
  }
  if (matched.empty()) {
    c.holders = statsOf(allHolders);  // described, but compared with nobody
    c.unmatched = c.holders.count;
    return c;
  }
  std::vector<std::pair<double, Estimate>> hb, hk, hd, ob, ok, od, eb, ek, ed;
  for (const auto& [h, o] : matched) {
    double w = static_cast<double>(h->size()) / matchedHolders;
    GroupStats hs = statsOf(*h), os = statsOf(*o);
    hb.push_back({w, hs.bestLevel});
    hk.push_back({w, hs.killsPerMinute});
    hd.push_back({w, hs.deathsPerMinute});
    ob.push_back({w, os.bestLevel});
    ok.push_back({w, os.killsPerMinute});
    od.push_back({w, os.deathsPerMinute});
    // The difference is taken inside the stratum and weighed afterwards, so units at a third grant
    // are never set against units at a first.
    eb.push_back({w, difference(hs.bestLevel, os.bestLevel)});
    ek.push_back({w, difference(hs.killsPerMinute, os.killsPerMinute)});
    ed.push_back({w, difference(hs.deathsPerMinute, os.deathsPerMinute)});
    c.others.count += os.count;
    c.others.minutes += os.minutes;
  }
  // Count and minutes cover every holder, matched or not, while the estimates below rest on the
  // matched strata alone. With 40 holders of whom 37 were matched, the count is 40 and unmatched
  // is 3.
  c.holders.count = static_cast<int>(allHolders.size());
  c.holders.minutes = minutesOf(allHolders);
  c.holders.bestLevel = weightedSum(hb);
  c.holders.killsPerMinute = weightedSum(hk);
  c.holders.deathsPerMinute = weightedSum(hd);
  c.others.bestLevel = weightedSum(ob);
  c.others.killsPerMinute = weightedSum(ok);
  c.others.deathsPerMinute = weightedSum(od);
  c.bestLevelEffect = weightedSum(eb);
  c.killsEffect = weightedSum(ek);
  c.deathsEffect = weightedSum(ed);
  c.unmatched = c.holders.count - matchedHolders;
  return c;
}

// The k-th grant of a life makes a holder window for its upgrade, and a
// comparison window for every other upgrade the unit did not hold yet.
void watchGrants(const SeatRecord& seat, const Life& life, const std::set<std::string>& upgrades,
                 std::map<std::string, UpgradeGroups>& groups) {
  // Take a life that ends in death at 200 s, with A granted at 20 s and B at 80 s. Grant 0 gives A
  // a holder window 20-200 with the death, and B an other window 20-80 without it. Grant 1 gives B
  // a holder window 80-200; A gets none, being held already. An upgrade C that was never granted
  // gets other windows from both grants, under keys 0 and 1.
  for (size_t k = 0; k < life.grants.size(); ++k) {
    const Grant& grant = life.grants[k];
    const StratumKey key{pilotOf(seat), static_cast<int>(k)};
    groups[grant.upgrade].holders[key].push_back(watch(life, grant.t, life.to, true));
    for (const std::string& upgrade : upgrades) {
      if (upgrade == grant.upgrade) continue;
      auto heldBefore = std::any_of(life.grants.begin(), life.grants.begin() + static_cast<std::ptrdiff_t>(k),
                                    [&](const Grant& g) { return g.upgrade == upgrade; });
      if (heldBefore) continue;
      auto later = std::find_if(life.grants.begin() + static_cast<std::ptrdiff_t>(k) + 1, life.grants.end(),
                                [&](const Grant& g) { return g.upgrade == upgrade; });
      bool grantedLater = later != life.grants.end();
      // From the later grant on the unit is a holder, so its time as one of the others stops there
      // and its death belongs to the holder window.
      groups[upgrade].others[key].push_back(watch(life, grant.t, grantedLater ? later->t : life.to, !grantedLater));
    }
  }
}

// The names are collected over all matches first, because watchGrants also needs the upgrades a
// given unit never received.
std::vector<UpgradeRow> upgradeRows(const std::vector<MatchRecord>& matches) {
  std::set<std::string> upgrades;
  for (const MatchRecord& m : matches)
    for (const SeatRecord& seat : m.seats)
      for (const Life& life : seat.lives)
        for (const Grant& g : life.grants) upgrades.insert(g.upgrade);
  std::map<std::string, UpgradeGroups> groups;
  for (const MatchRecord& m : matches)
    for (const SeatRecord& seat : m.seats)
      for (const Life& life : seat.lives) watchGrants(seat, life, upgrades, groups);
  std::vector<UpgradeRow> rows;
  for (const std::string& upgrade : upgrades) rows.push_back({upgrade, compare(groups[upgrade].holders, groups[upgrade].others)});
  // Strongest first; upgrades that could not be compared go last, by name.
  std::stable_sort(rows.begin(), rows.end(), [](const UpgradeRow& a, const UpgradeRow& b) {
    // Two unknown effects count as equal, and the stable sort then keeps them in the name order
    // that the set gave the rows.
    bool ak = a.result.killsEffect.known(), bk = b.result.killsEffect.known();
    if (ak != bk) return ak;
    return ak && a.result.killsEffect.value > b.result.killsEffect.value;
  });
  return rows;
}

// The autopilot first, then the bots by seat, then anything else by name.
bool profileBefore(const std::string& a, const std::string& b) {
  // The seat is compared as a number, so Bot2 comes before Bot10. "Bot" alone or "Bot3x" falls
  // into the last rank, where the name decides.
  auto rank = [](const std::string& p) -> std::pair<int, long> {
    if (p == kAutopilotProfile) return {0, 0};
    // The cast matters for names with non-ASCII bytes: isdigit is undefined for negative values
    // other than EOF.
    auto digit = [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; };
    if (p.rfind("Bot", 0) == 0 && p.size() > 3 && std::all_of(p.begin() + 3, p.end(), digit))
      return {1, std::stol(p.substr(3))};
    return {2, 0};
  };
  auto ra = rank(a), rb = rank(b);
  return ra != rb ? ra < rb : a < b;
}

std::vector<ProfileRow> profileRows(const std::vector<MatchRecord>& matches) {
  std::map<std::string, std::vector<Window>> lives;
  for (const MatchRecord& m : matches)
    for (const SeatRecord& seat : m.seats)
      for (const Life& life : seat.lives) lives[seat.profile].push_back(wholeLife(life));
  std::vector<ProfileRow> rows;
  // Both sides use this one key, so compare finds a single stratum with weight 1. When only one
  // profile exists the others are empty, and its row is described without a comparison.
  const StratumKey all{"all", 0};
  for (const auto& [profile, own] : lives) {
    Strata holders{{all, own}}, others{{all, {}}};
    for (const auto& [other, theirs] : lives)
      if (other != profile) others[all].insert(others[all].end(), theirs.begin(), theirs.end());
    rows.push_back({profile, compare(holders, others)});
  }
  std::sort(rows.begin(), rows.end(), [](const ProfileRow& a, const ProfileRow& b) { return profileBefore(a.profile, b.profile); });
  return rows;
}

std::vector<LevelPoint> levelCurve(const std::vector<MatchRecord>& matches) {
  std::map<double, std::vector<double>> byTime;
  for (const MatchRecord& m : matches)
    for (const SeatRecord& seat : m.seats)
      for (size_t k = 0; k < seat.levels.size(); ++k) {
        // Samples without a level are left out rather than taken as 0, so the number of seats may
        // differ from point to point.
        if (!seat.levels[k]) continue;
        // Sample k was taken at (k + 1) intervals: at 10 s apart, index 0 is 10 s and index 2 is
        // 30 s. Rounding to the millisecond makes equal times equal map keys, since 3 * 0.1 in
        // doubles is not quite 0.3.
        double t = std::round(static_cast<double>(k + 1) * m.sampleEvery * 1000.0) / 1000.0;
        byTime[t].push_back(*seat.levels[k]);
      }
  std::vector<LevelPoint> curve;
  for (const auto& [t, levels] : byTime)
    curve.push_back({t, static_cast<int>(levels.size()), quantile(levels, 0.5), quantile(levels, 0.25), quantile(levels, 0.75)});
  return curve;
}
}  // namespace

bool steadyGroups(const Comparison& c) { return c.holders.count >= kSteadyUnits && c.others.count >= kSteadyUnits; }

// The interval must lie wholly on one side of 0: [0.02, 0.10] is shown, [-0.01, 0.10] is not, and
// neither is one that ends exactly at 0.
bool effectShown(const Comparison& c, const Estimate& effect) {
  return steadyGroups(c) && effect.hasInterval() && (effect.low() > 0 || effect.high() < 0);
}

namespace {
// Simulated devices start as a new player does, with the weapon upgrades the
// menu unlocks on a first start; those are the upgrades a match can grant.
void findNeverGranted(const std::vector<MatchRecord>& matches, BalanceReport& report) {
  using progression::upgradeManager;
  std::set<std::string> granted;
  for (const MatchRecord& m : matches)
    for (const SeatRecord& seat : m.seats)
      for (const Life& life : seat.lives)
        for (const Grant& g : life.grants) granted.insert(g.upgrade);
  // The pool is walked by index with its end excluded, which gives the catalogue order. Grants are
  // matched by name, so one from outside the pool changes neither figure.
  for (int i = upgradeManager::kFirstUpgrade; i < upgradeManager::kWeaponUpgradeEnd; ++i) {
    const std::string name(upgradeManager::upgradeList[static_cast<size_t>(i)]);
    ++report.grantable;
    if (!granted.count(name)) report.neverGranted.push_back(name);
  }
}
}  // namespace

BalanceReport buildReport(const std::vector<MatchRecord>& matches) {
  BalanceReport report;
  report.matches = static_cast<int>(matches.size());
  for (const MatchRecord& m : matches) {
    report.seconds = std::max(report.seconds, m.seconds);
    report.withPlayer = report.withPlayer || m.withPlayer;
    for (const SeatRecord& seat : m.seats) {
      // Kills and deaths come from the seats' totals, not from the kills listed in the lives, so
      // the two need not agree for every file.
      report.lives += static_cast<int>(seat.lives.size());
      report.kills += seat.kills;
      report.deaths += seat.deaths;
      for (const Life& life : seat.lives) report.grants += static_cast<int>(life.grants.size());
    }
  }
  report.upgrades = upgradeRows(matches);
  report.profiles = profileRows(matches);
  report.levelCurve = levelCurve(matches);
  findNeverGranted(matches, report);
  return report;
}

}  // namespace sim

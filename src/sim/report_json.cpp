/*
 * Turns a finished report into one JSON object, built from the inside out: estimates into groups,
 * groups and effects into a comparison, and one comparison into each upgrade or profile row.
 * Numbers pass through one rounding helper, and whatever the data could not tell becomes null. The
 * ordered type keeps the keys as they are written here.
 */
#include <cmath>

#include "sim/report_writers.h"

namespace sim {

namespace {
using Json = nlohmann::ordered_json;

constexpr double kKept = 1e4;  // four decimals are more than any interval here can tell

// JSON has no NaN, so it becomes null. 0.123456 is scaled to 1234.56, rounded to 1235 and kept as
// 0.1235.
Json number(double v) { return std::isnan(v) ? Json(nullptr) : Json(std::round(v * kKept) / kKept); }

// {"value", "low", "high"}; null parts where the data could not tell.
Json estimate(const Estimate& e) {
  // An unknown estimate is null as a whole, while a known one without an interval keeps its value
  // and has null bounds.
  if (!e.known()) return nullptr;
  if (!e.hasInterval()) return {{"value", number(e.value)}, {"low", nullptr}, {"high", nullptr}};
  return {{"value", number(e.value)}, {"low", number(e.low())}, {"high", number(e.high())}};
}

Json group(const GroupStats& g) {
  return {{"count", g.count},
          {"minutes", number(g.minutes)},
          {"bestLevel", estimate(g.bestLevel)},
          {"killsPerMinute", estimate(g.killsPerMinute)},
          {"deathsPerMinute", estimate(g.deathsPerMinute)}};
}

// An effect with whether these matches show it (groups of the minimum size, an interval without 0).
Json effect(const Comparison& c, const Estimate& e) {
  Json out = estimate(e);
  // Setting a key on a null value would turn it into an object, so an unknown effect must stay
  // plain null, without "shown".
  if (!out.is_null()) out["shown"] = effectShown(c, e);
  return out;
}

Json comparison(const Comparison& c) {
  return {{"holders", group(c.holders)},
          {"others", group(c.others)},
          {"effect",
           {{"bestLevel", effect(c, c.bestLevelEffect)},
            {"killsPerMinute", effect(c, c.killsEffect)},
            {"deathsPerMinute", effect(c, c.deathsEffect)}}},
          {"unmatched", c.unmatched}};
}
}  // namespace

nlohmann::ordered_json reportJson(const BalanceReport& report) {
  Json upgrades = Json::array();
  for (const UpgradeRow& row : report.upgrades) {
    Json entry = {{"upgrade", row.upgrade}};
    // Merges the comparison's keys in behind the name, so a row is one flat object that starts
    // with what it is about.
    entry.update(comparison(row.result));
    upgrades.push_back(entry);
  }
  Json profiles = Json::array();
  for (const ProfileRow& row : report.profiles) {
    Json entry = {{"profile", row.profile}};
    entry.update(comparison(row.result));
    profiles.push_back(entry);
  }
  Json curve = Json::array();
  for (const LevelPoint& p : report.levelCurve)
    curve.push_back({{"t", number(p.t)}, {"seats", p.seats}, {"median", number(p.median)},
                     {"q1", number(p.q1)}, {"q3", number(p.q3)}});
  return {{"matches", report.matches}, {"seconds", number(report.seconds)}, {"withPlayer", report.withPlayer},
          {"lives", report.lives},     {"grants", report.grants},           {"kills", report.kills},
          {"deaths", report.deaths},   {"confidence", 0.95},                {"upgrades", upgrades},
          {"profiles", profiles},      {"levelCurve", curve},               {"minimumGroup", kSteadyUnits},
          {"neverGranted", report.neverGranted}};
}

}  // namespace sim

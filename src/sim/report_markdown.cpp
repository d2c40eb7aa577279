/*
 * Writes the report as one Markdown text by appending to a single string, section after section.
 * The helpers build on each other: format prints a number, cell adds its interval, effectCell adds
 * the mark for small groups, and table joins cells into rows. Nothing is computed or sorted anew,
 * so the order of the rows and the choice of the strongest upgrades rest on the order the report
 * comes in.
 */
#include <algorithm>
#include <cstdio>

#include "sim/report_writers.h"

namespace sim {

namespace {
constexpr size_t kHighlighted = 3;  // strongest and weakest named at the top

// The pattern must take exactly one double. A result longer than 63 characters is cut off, not
// written past the buffer.
std::string format(const char* pattern, double v) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, v);
  return text;
}

// "0.412 [0.380, 0.444]", "0.412" without an interval, "–" when unknown.
std::string cell(const Estimate& e, const char* pattern = "%.3f") {
  if (!e.known()) return "–";
  std::string text = format(pattern, e.value);
  if (e.hasInterval()) text += " [" + format(pattern, e.low()) + ", " + format(pattern, e.high()) + "]";
  return text;
}

// An effect, marked when its groups are too small for it to count whatever its interval says.
std::string effectCell(const Comparison& c, const Estimate& e, const char* pattern = "%+.3f") {
  // The mark is added only to a known effect, since the dash already says that there is none.
  std::string text = cell(e, pattern);
  if (e.known() && !steadyGroups(c)) text += " (not shown: too few units)";
  return text;
}

// Leaves out the mark for small groups: highlights uses it, and the rows there have passed
// steadyGroups already.
std::string signedCell(const Estimate& e, const char* pattern = "%+.3f") { return cell(e, pattern); }

// Adds one row, with the heading before it if asked. Calls must follow each other with nothing
// written between them, or Markdown ends the table. The heading, the line of dashes and the row
// each have eight columns, to be changed together.
void table(std::string& out, const std::string& firstColumn, const std::string& name, const Comparison& c, bool header) {
  if (header) {
    out += "| " + firstColumn +
           " | units | best level (held / others) | effect | kills/min (held / others) | effect | deaths/min (held / "
           "others) | effect |\n";
    out += "|---|---:|---|---|---|---|---|---|\n";
  }
  out += "| " + name + " | " + std::to_string(c.holders.count);
  // The unmatched units are part of the count before them: "40 (3 unmatched)" means 37 were
  // compared.
  if (c.unmatched > 0) out += " (" + std::to_string(c.unmatched) + " unmatched)";
  out += " | " + cell(c.holders.bestLevel, "%.2f") + " / " + cell(c.others.bestLevel, "%.2f") + " | " +
         effectCell(c, c.bestLevelEffect, "%+.2f");
  out += " | " + cell(c.holders.killsPerMinute) + " / " + cell(c.others.killsPerMinute) + " | " +
         effectCell(c, c.killsEffect);
  out += " | " + cell(c.holders.deathsPerMinute) + " / " + cell(c.others.deathsPerMinute) + " | " +
         effectCell(c, c.deathsEffect) + " |\n";
}

void highlights(std::string& out, const BalanceReport& report) {
  // Filtering keeps the report's order, strongest first, so the front of this list holds the best
  // upgrades and its back the worst. The pointers lead into the report, which outlives them.
  std::vector<const UpgradeRow*> known;
  for (const UpgradeRow& row : report.upgrades)
    if (row.result.killsEffect.known() && steadyGroups(row.result)) known.push_back(&row);
  if (known.empty()) return;
  auto line = [&](const UpgradeRow& row) {
    out += "- " + row.upgrade + ": " + signedCell(row.result.killsEffect) + " kills/min, " +
           signedCell(row.result.deathsEffect) + " deaths/min, " + signedCell(row.result.bestLevelEffect, "%+.2f") +
           " best level\n";
  };
  // With few upgrades the two lists share none.
  const size_t strongest = std::min(kHighlighted, known.size());
  // Only what the first list left over can be weakest. Ten upgrades give 3 and 3, four give 3 and
  // 1, and two give 2 and 0, in which case the heading is dropped too.
  const size_t weakest = std::min(kHighlighted, known.size() - strongest);
  out += "Strongest (effect on kills per minute, 95 % interval; upgrades whose groups both have at least " +
         std::to_string(kSteadyUnits) + " units):\n\n";
  for (size_t i = 0; i < strongest; ++i) line(*known[i]);
  if (weakest > 0) out += "\nWeakest:\n\n";
  // Walks from the back, so the weakest of all is named first.
  for (size_t i = 0; i < weakest; ++i) line(*known[known.size() - 1 - i]);
  out += "\n";
}

void neverGranted(std::string& out, const BalanceReport& report) {
  if (report.neverGranted.empty()) return;
  // The leading newline leaves a blank line after the table, without which Markdown would take
  // this sentence for another row.
  out += "\nNever granted: " + std::to_string(report.neverGranted.size()) + " of the " +
         std::to_string(report.grantable) + " upgrades every new player holds (the pool of these matches): ";
  for (size_t i = 0; i < report.neverGranted.size(); ++i) out += (i ? ", " : "") + report.neverGranted[i];
  out += ".\n";
}

// Fixed text that states the rules of the comparison in words. Nothing ties it to the code, so a
// change to how windows are cut, groups matched or intervals judged has to be made here as well.
const char* const kMethod =
    "## How to read this\n\n"
    "- Upgrade rows: *held* are the units granted the upgrade, watched from the grant to the end of their life; "
    "*others* are the units granted something else at the same threshold (the same grant of their life, same kind "
    "of pilot) that did not hold it yet, watched until their life ended or they were granted it. Grants are drawn "
    "at random, so the difference (*effect*, held minus others) is what the upgrade does.\n"
    "- Profile rows: all lives of that profile against the lives of every other profile. A profile is what drives "
    "a seat: *BotN* is the bot of seat N (Bot0 ... Bot11), *autopilot* the player's stand-in in seat 0. Every bot "
    "has the same brain and the same machine, so profiles differ only by their seat: where it spawns, and whom it "
    "meets first.\n"
    "- Brackets are 95 % confidence intervals by the normal approximation (rates as ratio estimates). An effect "
    "whose interval holds 0 is not shown by these matches; nor is one whose groups are smaller than the minimum "
    "(marked *too few units*, whatever its interval: two units that agree give an interval of no width). "
    "*Unmatched* units were at a threshold that too few others reached to compare.\n";
}  // namespace

std::string reportMarkdown(const BalanceReport& report) {
  std::string out = "# Balance report\n\n";
  out += std::to_string(report.matches) + " matches of " + format("%.0f", report.seconds) + " s, " +
         (report.withPlayer ? "the autopilot in seat 0 and bots in the others" : "bots in all twelve seats") + ": " +
         std::to_string(report.lives) + " lives, " + std::to_string(report.kills) + " kills, " +
         std::to_string(report.deaths) + " deaths, " + std::to_string(report.grants) + " upgrades granted.\n\n";
  highlights(out, report);
  out += "## Upgrades\n\n";
  // Without rows the loop writes no heading either, and this sentence stands in for the table.
  if (report.upgrades.empty()) out += "No upgrade was granted.\n";
  for (size_t i = 0; i < report.upgrades.size(); ++i)
    table(out, "upgrade", report.upgrades[i].upgrade, report.upgrades[i].result, i == 0);
  neverGranted(out, report);
  out += "\n## Profiles\n\n";
  for (size_t i = 0; i < report.profiles.size(); ++i)
    table(out, "profile", report.profiles[i].profile, report.profiles[i].result, i == 0);
  // This heading is written even when there are no points, which leaves an empty table.
  out += "\n## Level over match time\n\n| t (s) | seats | median | quartiles |\n|---:|---:|---:|---|\n";
  for (const LevelPoint& p : report.levelCurve)
    out += "| " + format("%.0f", p.t) + " | " + std::to_string(p.seats) + " | " + format("%.1f", p.median) + " | " +
           format("%.1f", p.q1) + " – " + format("%.1f", p.q3) + " |\n";
  out += "\n";
  out += kMethod;
  return out;
}

}  // namespace sim

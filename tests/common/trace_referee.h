#pragma once
// A referee for a run's match trace: reads the lines of every peer of one
// run (one file, or the files of several processes put together) and checks
// them against the rules of the game, the way a referee follows a match it
// did not play in. What it finds is a list of violations, each with the game
// time it happened at, for a test to print.
//
// The rules it holds the trace to:
//  - level: every change of a seat's level ("score") is the orbs that its
//    units collected ("orb", on the master that granted it), or a reset to the
//    start level; no orb's worth is lost (an orb that no rise took up before
//    the seat's level was reset or the client's view ended), and no level
//    falls to anything but the start level;
//  - health: no "hit" finds more health plus shield ("was") than the hit
//    before on the same unit left, unless a "pickup" or a "heal" came between;
//  - fresh: the first hit on a unit finds full health and shield;
//  - seat: no seat stands without a live unit for longer than allowed, as the
//    master sees it;
//  - master: the master role moves only when the master left or handed it on;
//  - death: every peer that saw a death saw the same killer and level, and
//    every peer in the room from well before it to well after saw it.
//
// Lines are told apart by their "client" (the program's peer index), and a
// client's view of a room runs from its "joined" line to its "out" line;
// peer numbers and view ids count within the room that "joined" names (a
// room that empties goes, and the next one numbers from 1 again).

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace test_support {

struct Violation {
  double t = 0;      // game seconds
  std::string rule;  // "level", "health", "fresh", "seat", "master", "death"
  std::string what;  // a sentence a person reads
};

struct RefereeRules {
  int seats = 12;
  int startLevel = 8;
  int fullHealth = 10;
  int fullShield = 10;
  double longestEmptySeat = 2.0;  // seconds a seat may stand without a unit
  // How long an orb's worth may take to show in a peer's levels (a round
  // trip of the slowest link, lost packets included): one collected this
  // close to a reset or to the end of a view is not counted lost.
  double orbFlightSeconds = 5.0;
  // How long a death or a master change may take to reach every peer.
  double newsSeconds = 5.0;
};

// The violations of the rules in `lines` (every peer's lines of one run, in
// any order), by time.
std::vector<Violation> refereeTrace(const std::vector<nlohmann::json>& lines, const RefereeRules& rules = {});

// One line per violation: "12.345 s  level: ...".
std::string describe(const std::vector<Violation>& violations);

// The lines of a trace file (a line that is not JSON, the last one of a run
// cut short, is left out).
std::vector<nlohmann::json> readTraceFile(const std::filesystem::path& file);

}  // namespace test_support

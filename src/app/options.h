#pragma once
// Command-line options of the game program.

#include <optional>
#include <string>
#include <vector>

#include "app/menu_plan.h"
#include "net/loopback.h"

namespace app {

struct Options {
  bool headless = false;
  double seconds = 0;  // 0: run until closed (headless: until the match ends)
  uint64_t seed = 1;
  bool seedGiven = false;  // --seed was on the command line
  std::string prefsFile;  // empty: the user's config folder
  std::string traceFile;
  std::string summaryFile;  // the match summary as JSON, written at the end
  std::string server;  // HOST:PORT, empty: offline
  int peers = 1;
  bool unlockAll = false;
  bool keepUnlocks = false;  // --unlock-all stores its unlocks
  bool noHost = false;       // never host a room server in this game
  std::optional<net::LinkPair> net;  // --net: the loopback's conditions for a --peers run
  MenuPlan menu;  // --bank, --garage, --prioritise
  // The window.
  bool autopilot = false;   // the autopilot plays the windowed game too
  std::string screenshot;   // PNG written at --seconds of game time, then the program ends
  bool fullscreen = false;
  int width = 1280, height = 720;
};

// Parses argv. On --help or an error, returns nothing and sets exitCode
// (0 for help; 2 for a --garage that is not five indices) after printing to
// stdout or stderr.
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);

}  // namespace app

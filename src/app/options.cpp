#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "connection/keys.h"

namespace app {

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
  Options o;
  CLI::App cli{"Torvane Clash: a twelve-seat arena shooter of walking war machines."};
  cli.add_flag("--headless", o.headless, "Run without a window; the program plays by itself");
  cli.add_option("--seconds", o.seconds, "Stop after this many seconds of game time")->check(CLI::NonNegativeNumber);
  cli.add_option("--seed", o.seed, "Seed of the world's random source");
  cli.add_option("--prefs", o.prefsFile, "Stored preferences file (default: the user's config folder)");
  cli.add_option("--trace", o.traceFile, "Write the match trace (one JSON object per line) to this file");
  cli.add_option("--server", o.server, "Play online through the room server at HOST:PORT");
  cli.add_option("--peers", o.peers, "Run this many peers in one process over the loopback transport")
      ->check(CLI::Range(1, connection::keys::kSeats));
  cli.add_flag("--unlock-all", o.unlockAll, "Unlock every catalogue entry before Play");
  std::string parts, priorities;
  cli.add_flag("--bank", o.menu.bank,
               "When the time is up, go back to the menu and bank the experience before the run ends");
  cli.add_option("--garage", parts, "Choose these parts in the garage first: L,S,C,W,B (part indices)");
  cli.add_option("--prioritise", priorities, "Prioritise these upgrades first: \"A;B;C\" (catalogue names)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    exitCode = cli.exit(e);
    return std::nullopt;
  }
  if (!parts.empty()) {
    std::string error;
    o.menu.parts = parsePartList(parts, error);
    if (!o.menu.parts) {
      std::fprintf(stderr, "torvane: %s\n", error.c_str());
      exitCode = kRefusedExitCode;
      return std::nullopt;
    }
  }
  if (!priorities.empty()) o.menu.priorities = parseUpgradeList(priorities);
  exitCode = 0;
  return o;
}

}  // namespace app

/*
 * Turns the command line into a SimOptions with CLI11, whose options write straight into the
 * struct, so an option left out keeps the default set there and a refused value ends in an exit
 * code and no options at all.
 */
#include "sim/sim_options.h"

#include <CLI/CLI.hpp>

namespace sim {

namespace {
constexpr int kMostJobs = 256;
}

std::optional<SimOptions> parseSimOptions(int argc, char** argv, int& exitCode) {
  SimOptions o;
  CLI::App cli{"Torvane Clash balance simulator: many seeded bot matches and a report on every upgrade."};
  // Zero matches is accepted here, while a match of zero seconds is refused by the next check.
  cli.add_option("--matches", o.batch.matches, "Number of matches")->check(CLI::NonNegativeNumber);
  cli.add_option("--seconds", o.batch.seconds, "Game seconds per match")->check(CLI::PositiveNumber);
  cli.add_option("--jobs", o.batch.jobs, "Matches played at a time, one thread each")->check(CLI::Range(1, kMostJobs));
  cli.add_option("--seed", o.batch.seed, "Seed of the run; every match's seed is drawn from it");
  cli.add_option("--out", o.out, "Folder for matches.jsonl and the report (made if missing)");
  cli.add_flag("--with-player", o.batch.withPlayer, "The autopilot plays seat 0 as a player would; bots the rest");
  cli.add_option("--from", o.from, "Report on this matches.jsonl instead of playing matches");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    exitCode = cli.exit(e);
    return std::nullopt;
  }
  exitCode = 0;
  return o;
}

}  // namespace sim

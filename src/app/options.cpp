/*
 * Declares the command line, parses it and fills an Options. Values with a form of their own
 * arrive as strings, are checked by their reader during cli.parse, and are read again into their
 * fields afterwards. Rules that tie two options together come next, and the menu's part and
 * upgrade lists last. A failure leaves through `exitCode` and an empty result.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "app/option_values.h"
#include "net/link_text.h"
#include "connection/keys.h"

namespace app {

namespace {
// A check that reads the value with `read` and, when it is none, says why.
template <class Read>
CLI::Validator valueCheck(Read read, const std::string& kind) {
  // CLI11 takes an empty string as a pass and anything else as the message to show. The reader is
  // captured by value because the validator outlives this call.
  return CLI::Validator(
      [read](std::string& text) {
        std::string error;
        return read(text, error) ? std::string() : error;
      },
      kind);
}

constexpr int kMinSide = 160, kMaxSide = 8192;

bool readSize(const std::string& text, int& width, int& height) {
  int w = 0, h = 0;
  char x = 0, rest = 0;
  // The fourth conversion is there to catch leftovers: "1280x720" fills three, "1280x720p" fills
  // four and is refused.
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X')) return false;
  if (w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide) return false;
  // Written only once everything has passed, so a refused text leaves the caller's size as it was.
  width = w;
  height = h;
  return true;
}

CLI::Validator sizeValidator() {
  return CLI::Validator(
      [](std::string& text) {
        int w, h;
        return readSize(text, w, h) ? std::string() : "wants WxH, each side 160..8192, got " + text;
      },
      "WxH");
}
}  // namespace

// On an empty result the caller should end with `exitCode`, which is set on every path out of
// here.
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
  Options o;
  CLI::App cli{"Torvane Clash: a twelve-seat arena shooter of walking war machines."};
  cli.add_flag("--headless", o.headless, "Run without a window; the program plays by itself");
  // Kept as text so that the readers' own messages reach the player; an empty string later means
  // the option was not given.
  std::string seconds, seed, conditions;
  cli.add_option("--seconds", seconds, "Stop after this many seconds of game time")
      ->check(valueCheck(readSeconds, "SECONDS"));
  cli.add_option("--seed", seed, "Seed of the world's random source, 0 to 2^64 - 1")->check(valueCheck(readSeed, "N"));
  cli.add_option("--prefs", o.prefsFile, "Stored preferences file (default: the user's config folder)");
  cli.add_option("--trace", o.traceFile, "Write the match trace (one JSON object per line) to this file");
  cli.add_option("--summary", o.summaryFile, "Write the match summary (kills, deaths, levels, upgrades) as JSON");
  cli.add_option("--server", o.server, "Play online through the room server at HOST:PORT")
      ->check(valueCheck(readServerAddress, "HOST:PORT"));
  cli.add_flag("--no-host", o.noHost,
               "Never host a room server in this game when none answers at the default address");
  cli.add_option("--peers", o.peers, "Run this many peers in one process over the loopback transport")
      ->check(CLI::Range(1, connection::keys::kSeats));
  cli.add_option("--net", conditions, "Give a --peers run a simulated network: \"latency=MS,jitter=MS,loss=P\"")
      ->check(valueCheck(net::readLinkText, "CONDITIONS"));
  cli.add_flag("--unlock-all", o.unlockAll, "Unlock every catalogue entry before Play, for this run");
  cli.add_flag("--keep-unlocks", o.keepUnlocks, "Store what --unlock-all unlocked, for later runs too");
  cli.add_flag("--autopilot", o.autopilot, "Let the autopilot play the windowed game (it presses Play and fights)");
  cli.add_option("--screenshot", o.screenshot, "Write a PNG of the window at --seconds of game time and end");
  cli.add_flag("--fullscreen", o.fullscreen, "Start in full screen (F11 toggles)");
  std::string size;
  cli.add_option("--size", size, "Window size in pixels, WxH (default 1280x720)")->check(sizeValidator());
  std::string parts, priorities;
  cli.add_flag("--bank", o.menu.bank,
               "When the time is up, go back to the menu and bank the experience before the run ends");
  cli.add_option("--garage", parts, "Choose these parts in the garage first: L,S,C,W,B (part indices)");
  cli.add_option("--prioritise", priorities, "Prioritise these upgrades first: \"A;B;C\" (catalogue names)");
  try {
    cli.parse(argc, argv);
    std::string unused;
    // Dereferencing is sound here because the same reader already accepted this text as the
    // option's check, or cli.parse would have thrown.
    if (!seconds.empty()) o.seconds = *readSeconds(seconds, unused);
    if (!seed.empty()) o.seed = *readSeed(seed, unused);
    // Recorded apart from the value, since 0 is a seed a player may ask for.
    o.seedGiven = !seed.empty();
    if (!conditions.empty()) o.net = *net::readLinkText(conditions, unused);
    // Thrown inside the try on purpose: ValidationError is a ParseError, so these rules between
    // options end through the same handler as a bad value. They have to wait until parsing is
    // over, as the options may come in any order.
    if (!conditions.empty() && o.peers < 2) throw CLI::ValidationError("--net", "simulates the network of a --peers run (2 or more)");
    if (o.keepUnlocks && !o.unlockAll) throw CLI::ValidationError("--keep-unlocks", "stores what --unlock-all unlocks: add --unlock-all");
    if (!size.empty()) readSize(size, o.width, o.height);
    if (!o.screenshot.empty() && o.seconds <= 0) throw CLI::ValidationError("--screenshot", "needs --seconds");
  } catch (const CLI::ParseError& e) {
    // --help arrives here too: CLI11 throws for it, exit() prints the text and returns 0, so an
    // empty result does not by itself mean an error.
    exitCode = cli.exit(e);
    return std::nullopt;
  }
  if (!parts.empty()) {
    std::string error;
    // Parsed outside the try, so a bad list prints its own message and ends with kRefusedExitCode,
    // not with a code from CLI11.
    o.menu.parts = parsePartList(parts, error);
    if (!o.menu.parts) {
      std::fprintf(stderr, "torvane: %s\n", error.c_str());
      exitCode = kRefusedExitCode;
      return std::nullopt;
    }
  }
  // No name is checked at this point; parseUpgradeList only splits the text, and an unknown
  // upgrade is refused when the menu plan is carried out.
  if (!priorities.empty()) o.menu.priorities = parseUpgradeList(priorities);
  exitCode = 0;
  return o;
}

}  // namespace app

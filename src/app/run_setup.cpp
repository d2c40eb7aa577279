/*
 * Turns the parsed options into a window run's seed and into the settings a session is built from.
 * sessionOptionsFor reads options.seed as it stands, so a window run must store the chosen seed
 * there first.
 */
#include "app/run_setup.h"

#include "app/trace_file.h"
#include "engine/entropy.h"

namespace app {

uint64_t chooseWindowSeed(const Options& options, std::FILE* out) {
  // The flag decides, not the value: --seed 1 equals the default and must still be kept.
  if (options.seedGiven) return options.seed;
  const uint64_t seed = engine::systemEntropy();
  std::fprintf(out, "torvane: seed %llu (--seed %llu plays this world again)\n", static_cast<unsigned long long>(seed),
               static_cast<unsigned long long>(seed));
  return seed;
}

std::optional<SessionOptions> sessionOptionsFor(const Options& options, std::FILE* log, std::FILE* err) {
  SessionOptions so;
  so.peers = options.peers;
  so.seed = options.seed;
  so.unlockAll = options.unlockAll;
  so.keepUnlocks = options.keepUnlocks;
  so.hostWhenAbsent = !options.noHost && options.server.empty();
  if (options.net) so.loopback.link = *options.net;
  so.server = options.server;
  // An empty path would keep a session's preferences in memory only, so the default is filled in
  // here.
  so.prefsFile = options.prefsFile.empty() ? engine::Prefs::defaultPath().string() : options.prefsFile;
  so.log = log;
  so.menu = options.menu;
  const std::pair<const char*, const std::string*> outputs[] = {{"summary", &options.summaryFile},
                                                                {"screenshot", &options.screenshot}};
  for (auto [what, path] : outputs) {
    std::string why;
    if (path->empty() || makeFolderFor(*path, why)) continue;
    std::fprintf(err, "torvane: cannot write the %s file %s: %s\n", what, path->c_str(), why.c_str());
    return std::nullopt;
  }
  // Opened last, because opening empties an existing trace: a failed folder above leaves the old
  // one intact.
  if (!options.traceFile.empty()) {
    std::string why;
    so.trace = openTraceFile(options.traceFile, why);
    if (!so.trace) {
      std::fprintf(err, "torvane: cannot write the trace file %s: %s\n", options.traceFile.c_str(), why.c_str());
      return std::nullopt;
    }
  }
  return so;
}

}  // namespace app

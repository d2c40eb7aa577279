#include "app/run_setup.h"

namespace app {

std::optional<SessionOptions> sessionOptionsFor(const Options& options, std::FILE* log) {
  SessionOptions so;
  so.peers = options.peers;
  so.seed = options.seed;
  so.unlockAll = options.unlockAll;
  so.server = options.server;
  so.prefsFile = options.prefsFile.empty() ? engine::Prefs::defaultPath().string() : options.prefsFile;
  so.log = log;
  so.menu = options.menu;
  if (!options.traceFile.empty()) {
    so.trace.reset(std::fopen(options.traceFile.c_str(), "w"), [](std::FILE* f) {
      if (f) std::fclose(f);
    });
    if (!so.trace) {
      std::fprintf(stderr, "torvane: cannot write the trace file %s\n", options.traceFile.c_str());
      return std::nullopt;
    }
  }
  return so;
}

}  // namespace app

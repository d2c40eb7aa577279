#pragma once
// What one torvane-load run does, from its command line.

#include <cstdint>
#include <optional>
#include <string>

namespace load {

struct LoadOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 27015;
  int rooms = 10;
  double seconds = 20.0;  // measured
  double warmup = 3.0;    // traffic before measuring, so queues and clocks settle
  int threads = 0;        // 0: one per kRoomsPerThread rooms
  bool packedState = false;  // quantised state updates instead of the game's full ones
  int httpPort = 27016;      // the server's metrics; 0: do not ask
  int serverPid = 0;         // else read the server's CPU and memory from /proc
  bool json = false;
  double reportEvery = 0.0;  // seconds between progress lines (soak runs); 0: none
};

// At most this many rooms on one client thread, so that the client is never
// what holds the figures back.
inline constexpr int kRoomsPerThread = 100;

// Nothing, after printing why, when the arguments do not make a run.
std::optional<LoadOptions> parseOptions(int argc, char** argv);

}  // namespace load

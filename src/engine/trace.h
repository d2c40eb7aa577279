#pragma once
// The match trace: one JSON object per line per game event, for bug reports,
// replays and balance work. Every line carries the game time, the local
// peer's number and the event name; the game adds the event's fields.

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class World;

class Trace {
 public:
  // Lines go to `file` (shared by every peer of one run, so a process keeps one file open).
  void open(std::shared_ptr<std::FILE> file) { file_ = std::move(file); }
  bool enabled() const { return file_ != nullptr; }
  // The local peer's number for the "peer" field; 0 until it is known.
  int peer = 0;

  // Writes {"t": ..., "peer": ..., "ev": event, ...fields}.
  void write(double gameTime, const std::string& event, const nlohmann::ordered_json& fields);

 private:
  std::shared_ptr<std::FILE> file_;
};

// Writes to the trace of the world being stepped, if it has one open.
void trace(World& world, const std::string& event, const nlohmann::ordered_json& fields);

}  // namespace engine

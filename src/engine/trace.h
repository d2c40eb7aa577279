#pragma once
// The match trace: one JSON object per line per game event, for bug reports,
// replays and balance work. Every line carries the game time, the local
// peer's number, the program's index of the peer and the event name; the
// game adds the event's fields.

#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class World;

class Trace {
 public:
  // Hears every event as it is written: game time, event name and fields.
  using Listener = std::function<void(double gameTime, const std::string& event, const nlohmann::ordered_json& fields)>;

  // Lines go to `file` (shared by every peer of one run, so a process keeps one file open).
  void open(std::shared_ptr<std::FILE> file) { file_ = std::move(file); }
  // A tool that reads the match as it happens (the balance simulator) listens
  // here instead of parsing a file; it may listen with or without a file open.
  void listen(Listener listener) { listener_ = std::move(listener); }
  bool enabled() const { return file_ != nullptr || listener_ != nullptr; }
  // The local peer's number for the "peer" field; 0 until it is known.
  int peer = 0;
  // The "client" field: which of the program's peers writes (0-based); it
  // stays through every room and life of that peer, while its number changes.
  int client = 0;

  // Writes {"t": ..., "peer": ..., "client": ..., "ev": event, ...fields}.
  void write(double gameTime, const std::string& event, const nlohmann::ordered_json& fields);

 private:
  std::shared_ptr<std::FILE> file_;
  Listener listener_;
};

// Writes to the trace of the world being stepped, if it has one open.
void trace(World& world, const std::string& event, const nlohmann::ordered_json& fields);

}  // namespace engine

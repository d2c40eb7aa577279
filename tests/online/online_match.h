#pragma once
// A room server and game clients as real processes on this machine: each
// client plays headless through the server and writes its match trace, which
// the test reads while the match goes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/scratch_folder.h"
#include "net/protocol.h"

namespace online_test {

using test_support::Child;
using test_support::Clock;
using Json = nlohmann::json;

constexpr double kPollSeconds = 0.01;

class OnlineMatch {
 public:
  // `serverFlags` go on the server's command line after the defaults.
  explicit OnlineMatch(const std::vector<std::string>& serverFlags = {}) : server_(serverArguments(serverFlags)) {
    if (auto line = server_.waitFor("listening on 127.0.0.1:", 10)) port_ = line->substr(line->rfind(':') + 1);
  }
  bool ready() const { return !port_.empty(); }
  Child& server() { return server_; }
  const std::string& port() const { return port_; }
  // Clients started from now on connect to this port of 127.0.0.1 instead of
  // the server's: a proxy in front of it.
  void sendClientsTo(uint16_t port) { clientPort_ = std::to_string(port); }
  const std::string& tracePath(size_t i) const { return traces_[i]; }

  // A client that plays `seconds` of game time through the server, with its
  // own preferences and trace in the test's folder.
  Child& startClient(double seconds) {
    const std::string n = std::to_string(clients_.size());
    const std::string& port = clientPort_.empty() ? port_ : clientPort_;
    traces_.push_back(folder_.file("trace-" + n + ".jsonl").string());
    clients_.push_back(std::make_unique<Child>(std::vector<std::string>{
        TORVANE_BIN, "--headless", "--unlock-all", "--server", "127.0.0.1:" + port, "--seconds",
        std::to_string(seconds), "--seed", std::to_string(clients_.size() + 1), "--prefs",
        folder_.file("prefs-" + n + ".json").string(), "--trace", traces_.back()}));
    return *clients_.back();
  }
  Child& client(size_t i) { return *clients_[i]; }
  size_t clientCount() const { return clients_.size(); }

  // Reads what every process wrote, so that no pipe fills and stalls it.
  void pump() {
    server_.readAvailable();
    for (auto& c : clients_) c->readAvailable();
  }

  // Polls until `done` holds or `seconds` of wall time pass.
  template <class Done>
  bool waitUntil(double seconds, Done done) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
      pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::duration<double>(kPollSeconds));
    }
    return done();
  }

  // Waits for every client to end, reading them all meanwhile; the exit
  // codes, nothing for one still running after `seconds`.
  std::vector<std::optional<int>> waitForExits(double seconds) {
    if (exits_.size() < clients_.size()) exits_.resize(clients_.size());
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (bool all = false; !all && Clock::now() < deadline;) {
      all = true;
      for (size_t i = 0; i < clients_.size(); ++i) {
        if (!exits_[i]) exits_[i] = clients_[i]->waitExit(kPollSeconds);
        all = all && exits_[i];
      }
      server_.readAvailable();
    }
    return exits_;
  }

  // The events of client i's trace so far (whole lines only), or only those named `ev`.
  std::vector<Json> events(size_t i, const std::string& ev = "") const {
    std::ifstream in(traces_[i]);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Json> out;
    size_t start = 0;
    for (size_t end = all.find('\n'); end != std::string::npos; start = end + 1, end = all.find('\n', start)) {
      Json j = Json::parse(all.substr(start, end - start));
      if (ev.empty() || j["ev"] == ev) out.push_back(std::move(j));
    }
    return out;
  }

  // Client i's peer number in its latest room (a new one on each life), 0 before any.
  int peerOf(size_t i) const {
    int peer = 0;
    for (const Json& e : events(i))
      if (e["peer"].get<int>() > 0) peer = e["peer"].get<int>();
    return peer;
  }
  // Humans client i has seen take a seat.
  int humansSeenBy(size_t i) const {
    int n = 0;
    for (const Json& e : events(i, "seat")) n += e["bot"].get<bool>() ? 0 : 1;
    return n;
  }
  // The master as client i last heard of it: on joining a room, then on each change.
  int masterSeenBy(size_t i) const {
    int master = 0;
    for (const Json& e : events(i))
      if (e["ev"] == "joined" || e["ev"] == "master") master = e[e["ev"] == "joined" ? "master" : "actor"].get<int>();
    return master;
  }
  // Whether client i's own unit is in the match and alive: seated since it
  // last joined a room, and no death in its seat since.
  bool playing(size_t i) const {
    int ownSeat = -1;
    bool human = false;  // the seat just traced; its unit follows
    for (const Json& e : events(i)) {
      const std::string ev = e["ev"];
      if (ev == "joined") ownSeat = -1;
      if (ev == "seat") human = !e["bot"].get<bool>();
      if (ev == "unit" && human && e["view"].get<int>() / net::kViewsPerPeer == e["peer"].get<int>()) ownSeat = e["team"];
      if (ev == "death" && e["team"] == ownSeat) ownSeat = -1;
    }
    return ownSeat >= 0;
  }

 private:
  static std::vector<std::string> serverArguments(const std::vector<std::string>& flags) {
    std::vector<std::string> args{TORVANE_SERVER_BIN, "--host", "127.0.0.1", "--port", "0", "--http-port", "0"};
    // A player is the master here, unless a test asks for hosted matches.
    if (std::find(flags.begin(), flags.end(), "--host-matches") == flags.end())
      args.insert(args.end(), {"--host-matches", "off"});
    args.insert(args.end(), flags.begin(), flags.end());
    return args;
  }

  test_support::ScratchFolder folder_;
  Child server_;
  std::string port_;
  std::string clientPort_;
  std::vector<std::string> traces_;
  std::vector<std::unique_ptr<Child>> clients_;
  std::vector<std::optional<int>> exits_;
};

// The seat table a client prints when its run ends: who holds each seat.
struct SeatRow {
  int seat;
  std::string heldBy;  // "human" or "bot"
};
inline std::vector<SeatRow> seatTable(const Child& client) {
  std::vector<SeatRow> rows;
  bool inTable = false;
  for (const std::string& line : client.lines()) {
    if (line.rfind("seat ", 0) == 0) {
      if (!rows.empty()) break;  // the match summary follows the seat table
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    const size_t last = line.find_last_of(' ');
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) || last == std::string::npos) break;
    rows.push_back({std::stoi(line), line.substr(last + 1)});
  }
  return rows;
}
inline int humansIn(const std::vector<SeatRow>& rows) {
  int n = 0;
  for (const SeatRow& r : rows) n += r.heldBy == "human" ? 1 : 0;
  return n;
}

}  // namespace online_test

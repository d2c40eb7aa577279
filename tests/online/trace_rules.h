#pragma once
// Small checks of real clients' match traces against the game's rules, for
// the tests that play over a lossy link. Each client's events carry the wall
// time at which the test read them (the trace is written a line at a time),
// so that events of different clients can be put side by side: each
// client's game time starts with its own process.
//
// What these checks can see is what the trace says: a unit's arrival
// ("unit"), its death, a peer leaving, the master changing. A unit removed
// without a death (a bot giving its seat to an arriving human) is not
// traced; its seat counts as held until the newcomer's unit arrives.
// (A shared trace referee may take these checks' place.)

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "net/protocol.h"

namespace trace_rules {

using Json = nlohmann::json;

constexpr int kSeats = 12;
constexpr double kReadingMargin = 0.5;  // seconds: the test reads a trace line a little after it is written

struct Event {
  Json e;
  double wall = 0;  // seconds, on the test's clock, when the test read the line
  double t() const { return e["t"].get<double>(); }
  const std::string& ev() const { return e["ev"].get_ref<const std::string&>(); }
  int integer(const char* key) const { return e.contains(key) && e[key].is_number_integer() ? e[key].get<int>() : -1; }
};
using Trace = std::vector<Event>;

// Follows a trace file as the client writes it: every complete line read so far.
class TraceFollower {
 public:
  explicit TraceFollower(std::string path) : path_(std::move(path)) {}
  // Reads what was added since the last call, stamped with `wallNow`.
  void poll(double wallNow) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;
    in.seekg(offset_);
    std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    offset_ += static_cast<std::streamoff>(more.size());
    partial_ += more;
    for (size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
      events_.push_back({Json::parse(partial_.substr(0, end)), wallNow});
      partial_.erase(0, end + 1);
    }
  }
  const Trace& events() const { return events_; }

 private:
  std::string path_;
  std::streamoff offset_ = 0;
  std::string partial_;
  Trace events_;
};

// One stay of a client in a room: from its "joined" to the next one or the
// end of its trace.
struct Stay {
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t from = 0, to = 0;  // event indices, [from, to)
  int peer = 0;             // the client's number in the room
  int ownSeat = -1;         // the seat of its own unit, -1 if it got none
  size_t death = kNone;     // the index of its own unit's death, if it died
  bool died() const { return death != kNone; }
};

inline std::vector<Stay> staysOf(const Trace& trace) {
  std::vector<Stay> stays;
  bool humanSeat = false;  // the seat just traced; its unit follows
  for (size_t k = 0; k < trace.size(); ++k) {
    const Event& x = trace[k];
    if (x.ev() == "joined") {
      if (!stays.empty()) stays.back().to = k;
      Stay next;
      next.from = k;
      next.to = trace.size();
      next.peer = x.integer("peer");
      stays.push_back(next);
    }
    if (stays.empty()) continue;
    Stay& s = stays.back();
    if (x.ev() == "seat") humanSeat = !x.e["bot"].get<bool>();
    const bool own = x.ev() == "unit" && humanSeat && x.integer("view") / net::kViewsPerPeer == s.peer;
    if (own) s.ownSeat = x.integer("team");
    if (x.ev() == "death" && s.ownSeat >= 0 && x.integer("team") == s.ownSeat && !s.died()) s.death = k;
  }
  return stays;
}

// Whether the client ever had a unit of its own in a seat.
inline bool gotSeated(const Trace& trace) {
  for (const Stay& s : staysOf(trace))
    if (s.ownSeat >= 0) return true;
  return false;
}

// Stays that ended without the client's own death: its connection or its
// room was lost (the last stay ends with the run and is not counted).
inline std::vector<double> staysEndedWithoutADeath(const Trace& trace) {
  std::vector<double> at;
  const std::vector<Stay> stays = staysOf(trace);
  for (size_t i = 0; i + 1 < stays.size(); ++i)
    if (!stays[i].died()) at.push_back(trace[stays[i + 1].from].t());
  return at;
}

// How long a seat may be without a unit, by what emptied it.
// A dead player's unit stays, unseen, until the player leaves for the menu
// after the respawn time (5 s); then the master seats a bot there.
struct SeatLimits {
  double afterJoining = 9;     // a newcomer sees no unit where a player lies dead
  double afterBotDeath = 3;    // the master replaces a dead bot at once
  double afterHumanDeath = 9;  // the respawn time, the leaving, the bot
  double afterLeaving = 3;     // the master seats a bot where a player left
};

struct SeatGap {
  int seat = -1;
  std::string cause;  // "joining", "bot death", "human death", "leaving"
  double from = 0, to = 0;  // game time of the client that saw it
  bool open = false;        // no unit came before the stay ended
  double seconds() const { return to - from; }
};

// Every time a seat was without a unit, as one client saw it.
inline std::vector<SeatGap> seatGaps(const Trace& trace) {
  std::vector<SeatGap> gaps;
  for (const Stay& stay : staysOf(trace)) {
    struct SeatState {
      bool held = false, human = false;
      SeatGap gap;
    };
    std::vector<SeatState> seats(kSeats);
    for (int s = 0; s < kSeats; ++s) seats[s].gap = {s, "joining", trace[stay.from].t(), 0, true};
    for (size_t k = stay.from + 1; k < stay.to; ++k) {
      const Event& x = trace[k];
      const int seat = x.integer("team");
      if (seat < 0 || seat >= kSeats) continue;
      SeatState& s = seats[static_cast<size_t>(seat)];
      if (x.ev() == "seat") {
        s.human = !x.e["bot"].get<bool>();
      } else if (x.ev() == "unit" && !s.held) {
        s.held = true;
        s.gap.to = x.t();
        s.gap.open = false;
        gaps.push_back(s.gap);
      } else if ((x.ev() == "death" || x.ev() == "left") && s.held) {
        s.held = false;
        const std::string cause = x.ev() == "left" ? "leaving" : s.human ? "human death" : "bot death";
        s.gap = {seat, cause, x.t(), 0, true};
      }
    }
    const double last = trace[stay.to - 1].t();
    for (SeatState& s : seats) {
      if (s.held) continue;
      s.gap.to = last;
      gaps.push_back(s.gap);
    }
  }
  return gaps;
}

inline double limitFor(const SeatGap& g, const SeatLimits& l) {
  if (g.cause == "joining") return l.afterJoining;
  if (g.cause == "bot death") return l.afterBotDeath;
  if (g.cause == "human death") return l.afterHumanDeath;
  return l.afterLeaving;
}

inline std::vector<SeatGap> gapsOverLimits(const Trace& trace, const SeatLimits& limits = {}) {
  std::vector<SeatGap> over;
  for (const SeatGap& g : seatGaps(trace))
    if (g.seconds() > limitFor(g, limits)) over.push_back(g);
  return over;
}

// When a client was in the room as `peer`, on the test's clock: at least
// until the last event it traced there (counted half a second short, as
// the test may read one client's lines later than another's).
struct Presence {
  size_t client = 0;
  int peer = 0;
  double fromWall = 0, untilWall = 0;
};

inline std::vector<Presence> presencesOf(const std::vector<Trace>& traces) {
  std::vector<Presence> out;
  for (size_t c = 0; c < traces.size(); ++c)
    for (const Stay& s : staysOf(traces[c]))
      out.push_back({c, s.peer, traces[c][s.from].wall, traces[c][s.to - 1].wall - kReadingMargin});
  return out;
}

// A change of master that a client heard of while the master before it was
// still in the room. The server moves the role on when the master leaves
// (its successor is traced in the same frame as its "left", give or take
// `window` seconds) or, through a claim, when the master has been quiet for
// --master-silence-seconds: a master whose goodbye the server missed is
// gone but not yet "left". So a change without a "left" is one while the
// master was present if its client (one of these, by its peer number) was
// still in the room, or if it was the client that heard it.
struct MasterMove {
  size_t client = 0;  // who heard it
  int from = 0, to = 0;
  double t = 0;  // the game time of the client that heard it
  std::string why;
};

inline bool leftNear(const Trace& trace, const Stay& stay, int peer, double t, double window) {
  for (size_t j = stay.from + 1; j < stay.to; ++j)
    if (trace[j].ev() == "left" && trace[j].integer("actor") == peer && std::abs(trace[j].t() - t) <= window)
      return true;
  return false;
}

inline std::vector<MasterMove> masterMovesWhilePresent(const std::vector<Trace>& traces, double window = 2) {
  const std::vector<Presence> presences = presencesOf(traces);
  std::vector<MasterMove> moves;
  for (size_t c = 0; c < traces.size(); ++c) {
    const Trace& trace = traces[c];
    for (const Stay& stay : staysOf(trace)) {
      int master = trace[stay.from].integer("master");
      for (size_t k = stay.from + 1; k < stay.to; ++k) {
        if (trace[k].ev() != "master") continue;
        const int next = trace[k].integer("actor");
        if (next == master) continue;
        const double heard = trace[k].wall;
        std::optional<Presence> own;  // the old master's client: its latest stay begun by then
        for (const Presence& p : presences)
          if (p.peer == master && p.fromWall <= heard && (!own || p.fromWall > own->fromWall)) own = p;
        if (master == stay.peer) {
          moves.push_back({c, master, next, trace[k].t(), "the master itself heard it, still in the room"});
        } else if (leftNear(trace, stay, master, trace[k].t(), window)) {
          // it left: the rules' own move
        } else if (own && heard < own->untilWall) {
          moves.push_back({c, master, next, trace[k].t(),
                           "no left traced, and its client (" + std::to_string(own->client + 1) +
                               ") was still there " + std::to_string(own->untilWall - heard) + " s later"});
        } else if (!own) {
          moves.push_back({c, master, next, trace[k].t(), "no left traced, and it is no client of ours"});
        }
        master = next;
      }
    }
  }
  return moves;
}

// Two clients that saw one death (one seat, read within `window` seconds of
// each other) and disagree on who killed or on the level.
struct DeathDisagreement {
  size_t a = 0, b = 0;  // the clients
  Json atA, atB;
};

struct DeathComparison {
  size_t compared = 0;  // deaths seen by two clients
  std::vector<DeathDisagreement> disagreements;
};

inline DeathComparison compareDeaths(const std::vector<Trace>& traces, double window = 2.5) {
  DeathComparison out;
  for (size_t a = 0; a < traces.size(); ++a) {
    for (size_t b = a + 1; b < traces.size(); ++b) {
      for (const Event& x : traces[a]) {
        if (x.ev() != "death") continue;
        const Event* nearest = nullptr;
        for (const Event& y : traces[b]) {
          if (y.ev() != "death" || y.integer("team") != x.integer("team")) continue;
          if (std::abs(y.wall - x.wall) > window) continue;
          if (!nearest || std::abs(y.wall - x.wall) < std::abs(nearest->wall - x.wall)) nearest = &y;
        }
        if (!nearest) continue;
        ++out.compared;
        if (nearest->e["by"] != x.e["by"] || nearest->e["level"] != x.e["level"])
          out.disagreements.push_back({a, b, x.e, nearest->e});
      }
    }
  }
  return out;
}

}  // namespace trace_rules

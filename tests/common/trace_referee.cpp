#include "common/trace_referee.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace test_support {

namespace {

using nlohmann::json;
constexpr double kForever = std::numeric_limits<double>::infinity();
constexpr double kWithinFrame = 1e-3;  // well under one frame

int integer(const json& j, const char* key, int otherwise = -1) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<int>() : otherwise;
}

std::string text(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string seconds(double t) {
  char out[32];
  std::snprintf(out, sizeof out, "%.3f s", t);
  return out;
}

// One trace line, with what every line carries taken out.
struct Line {
  double t = 0;
  int client = 0;
  int peer = 0;
  std::string ev;
  const json* fields = nullptr;
  int life = -1;  // index into Referee::lives_, or -1 before the client's first room
  int room = -1;  // index into Referee::rooms_: peer numbers and view ids hold within one room
  size_t order = 0;  // place among all lines: of two lines at one time, the one written first comes first

  int get(const char* key, int otherwise = -1) const { return integer(*fields, key, otherwise); }
};

// One client's view of one room: from its "joined" line to its "out" line.
struct Life {
  int client = 0;
  int peer = 0;
  int room = 0;
  double start = 0;
  double end = kForever;  // the "out" line, or the end of the trace
  std::vector<const Line*> lines;
};

class Referee {
 public:
  Referee(const std::vector<json>& lines, const RefereeRules& rules) : rules_(rules) {
    lines_.reserve(lines.size());
    for (const json& j : lines) {
      if (!j.is_object() || !j.contains("ev")) continue;
      Line l;
      l.t = j.value("t", 0.0);
      l.client = integer(j, "client", 0);
      l.peer = integer(j, "peer", 0);
      l.ev = text(j, "ev");
      l.fields = &j;
      lines_.push_back(l);
    }
    // Lines of one process are already in time order; several files are merged.
    std::stable_sort(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) { return a.t < b.t; });
    for (size_t i = 0; i < lines_.size(); ++i) lines_[i].order = i;
    if (!lines_.empty()) traceEnd_ = lines_.back().t;
    splitIntoLives();
  }

  std::vector<Violation> judge() {
    levels();
    hits();
    seats();
    masters();
    deaths();
    std::stable_sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) { return a.v.t < b.v.t; });
    std::vector<Violation> out;
    for (Found& f : found_) out.push_back(std::move(f.v));
    return out;
  }

 private:
  struct Found {
    Violation v;
    std::string key;
  };

  // Several peers see one fault: it is told once, at the first time seen.
  void flag(double t, const std::string& rule, const std::string& what, const std::string& key) {
    for (const Found& f : found_)
      if (f.v.rule == rule && f.key == key && std::abs(f.v.t - t) <= rules_.newsSeconds) return;
    found_.push_back({{t, rule, what}, key});
  }

  void splitIntoLives() {
    std::map<int, int> current;  // client -> its life now, or -1 between rooms
    for (Line& l : lines_) {
      auto at = current.find(l.client);
      if (l.ev == "joined") {
        if (at != current.end() && at->second >= 0) lives_[static_cast<size_t>(at->second)].end = l.t;
        lives_.push_back({l.client, l.peer, roomIndex(text(*l.fields, "room")), l.t, kForever, {}});
        current[l.client] = static_cast<int>(lives_.size()) - 1;
        at = current.find(l.client);
      }
      if (at == current.end() || at->second < 0) continue;
      l.life = at->second;
      Life& life = lives_[static_cast<size_t>(l.life)];
      l.room = life.room;
      life.lines.push_back(&l);
      if (l.ev == "out") {
        life.end = l.t;
        at->second = -1;
      }
    }
    for (Life& life : lives_)
      if (life.end == kForever) life.end = traceEnd_;
  }

  // A room is known by its name; a trace without names has one room.
  int roomIndex(const std::string& name) {
    auto it = std::find(rooms_.begin(), rooms_.end(), name);
    if (it != rooms_.end()) return static_cast<int>(it - rooms_.begin());
    rooms_.push_back(name);
    return static_cast<int>(rooms_.size()) - 1;
  }

  // A view id, or a seat, within its room.
  static int64_t inRoom(int room, int id) { return (static_cast<int64_t>(room) << 32) | static_cast<uint32_t>(id); }

  // Every line of one event seen in a room, in time order.
  const std::vector<const Line*>& all(const std::string& ev) const {
    if (byEvent_.empty())
      for (const Line& l : lines_)
        if (l.life >= 0) byEvent_[l.ev].push_back(&l);
    static const std::vector<const Line*> none;
    auto it = byEvent_.find(ev);
    return it == byEvent_.end() ? none : it->second;
  }

  // ---- level: every rise is orbs, every fall a reset ----

  struct Orb {
    double t;
    int amount;
  };

  void levels() {
    std::map<int, std::map<int, std::vector<Orb>>> orbs;  // by room, then seat
    for (const Line* l : all("orb")) orbs[l->room][l->get("team")].push_back({l->t, l->get("amount", 0)});
    for (const Life& life : lives_) levelsOf(life, orbs[life.room]);
  }

  void levelsOf(const Life& life, const std::map<int, std::vector<Orb>>& orbs) {
    std::vector<int> levels;
    double since = 0;
    // What is left of each orb's worth for this client's levels to take up.
    std::map<int, std::vector<int>> left;
    // Level points a seat lost to a fall: a rise that gives them back needs no orb.
    std::map<size_t, int> owed;
    // An orb no rise took up is lost once the seat's level is reset or the
    // client's view ends, unless it was collected so late it may still come.
    auto expire = [&](double now, int only) {
      for (auto& [seat, remaining] : left) {
        if (only >= 0 && seat != only) continue;
        const std::vector<Orb>& collected = orbs.at(seat);
        for (size_t i = 0; i < remaining.size(); ++i) {
          const Orb& orb = collected[i];
          if (remaining[i] <= 0 || orb.t < since || orb.t + rules_.orbFlightSeconds > now) continue;
          flag(orb.t, "level",
               "seat " + std::to_string(seat) + " collected an orb worth " + std::to_string(orb.amount) +
                   " that never showed in its level (client " + std::to_string(life.client) + ", " +
                   std::to_string(remaining[i]) + " level points lost)",
               "orb " + std::to_string(seat) + " " + seconds(orb.t));
          remaining[i] = 0;
        }
      }
    };
    for (const Line* l : life.lines) {
      if (l->ev == "death" && !levels.empty()) {
        // The level a death tells was judged where the orbs were taken: the
        // seat's level here may never show them before its reset (or shows
        // them later, which the credit then explains).
        const int seat = l->get("team");
        if (seat < 0 || static_cast<size_t>(seat) >= levels.size()) continue;
        const int unseen = l->get("level", 0) - levels[static_cast<size_t>(seat)];
        if (unseen > 0) owed[static_cast<size_t>(seat)] += takeUp(orbs, left, seat, l->t, unseen, since);
        continue;
      }
      // The levels the client found in the room, else its first news of them.
      if (l->ev != "score" && l->ev != "joined") continue;
      std::vector<int> now = l->fields->value("levels", std::vector<int>{});
      if (now.empty()) continue;
      if (levels.empty()) {
        // What this client knew when it came: orbs from before are in it, or on their way.
        levels = now;
        since = l->t;
        for (auto& [seat, collected] : orbs) {
          std::vector<int>& remaining = left[seat];
          for (const Orb& orb : collected) remaining.push_back(orb.t >= since - rules_.orbFlightSeconds ? orb.amount : 0);
        }
        continue;
      }
      for (size_t seat = 0; seat < now.size() && seat < levels.size(); ++seat) {
        const int was = levels[seat], is = now[seat];
        if (is == was) continue;
        const std::string name = "seat " + std::to_string(seat);
        const std::string key = name + " " + std::to_string(was) + ">" + std::to_string(is);
        // A reset, maybe with orbs taken after it before this line: the
        // newest orbs make up what is above the start level, and the older
        // ones went into the level the seat had before the reset (a unit
        // that took an orb in the frame it died scatters them with the rest).
        if (is >= rules_.startLevel && is < was) {
          const int above = is - rules_.startLevel;
          std::map<int, std::vector<int>> trial = left;
          if (takeUp(orbs, trial, static_cast<int>(seat), l->t, above, since) == above) {
            left = std::move(trial);
            absorbBefore(orbs, left, static_cast<int>(seat), resetOrigin(life.room, static_cast<int>(seat), l->t));
            owed[seat] = 0;
            continue;
          }
        }
        if (is == rules_.startLevel) {
          absorbBefore(orbs, left, static_cast<int>(seat), resetOrigin(life.room, static_cast<int>(seat), l->t));
          owed[seat] = 0;
          continue;
        }
        if (is < was) {
          flag(l->t, "level",
               name + " fell from " + std::to_string(was) + " to " + std::to_string(is) + " (client " +
                   std::to_string(life.client) + ")",
               key);
          owed[seat] += was - is;
          continue;
        }
        const int rise = is - was;
        // Orbs collected since this client came first; then those from just before, which its first levels may lack.
        int explained = takeUp(orbs, left, static_cast<int>(seat), l->t, rise, since);
        if (explained < rise) explained += takeUp(orbs, left, static_cast<int>(seat), l->t, rise - explained, -kForever);
        const int restored = std::min(owed[seat], rise - explained);
        owed[seat] -= restored;
        explained += restored;
        if (explained < rise)
          flag(l->t, "level",
               name + " rose from " + std::to_string(was) + " to " + std::to_string(is) + " with " +
                   std::to_string(explained) + " collected orb points to explain it (client " +
                   std::to_string(life.client) + ")",
               key);
      }
      levels = now;
    }
    if (!levels.empty()) expire(life.end, -1);
  }

  // When a reset seen at `seen` was made: as the seat's unit died or went or
  // its human left,
  // when the first peer to tell it saw it; else (a count mended) when it is
  // seen. Orbs the seat's next unit takes between the two count on top of it.
  double resetOrigin(int room, int seat, double seen) const {
    // A bot that makes way for a human resets nothing: the human keeps the seat's level.
    const auto ending = [&](const Line* l) {
      return l->room == room && l->get("team") == seat && l->t <= seen && text(*l->fields, "why") != "replaced";
    };
    const Line* latest = nullptr;
    for (const char* ev : {"death", "removed", "left"})
      for (const Line* l : all(ev))
        if (ending(l) && (!latest || l->t > latest->t)) latest = l;
    if (!latest || seen - latest->t > rules_.orbFlightSeconds) return seen;
    double first = latest->t;
    for (const Line* l : all(latest->ev))
      if (ending(l) && l->get("view") == latest->get("view") && latest->t - l->t <= rules_.orbFlightSeconds)
        first = std::min(first, l->t);
    return first + kWithinFrame;  // what the going unit took in its last frame went with it
  }

  // What is left of a seat's orbs from before `t` went into its level before a reset.
  static void absorbBefore(const std::map<int, std::vector<Orb>>& orbs, std::map<int, std::vector<int>>& left, int seat,
                           double t) {
    auto collected = orbs.find(seat);
    if (collected == orbs.end()) return;
    std::vector<int>& remaining = left[seat];
    for (size_t i = 0; i < remaining.size() && i < collected->second.size(); ++i)
      if (collected->second[i].t < t) remaining[i] = 0;
  }

  // Takes up to `rise` of the seat's orbs collected from `from` to `t`, the
  // oldest first: a writer's changes reach every peer in the order it made
  // them, so on a slow link a rise is the point of the oldest orb not yet
  // shown, and the orb left over at the end is the one whose point was lost.
  // Returns what it took.
  static int takeUp(const std::map<int, std::vector<Orb>>& orbs, std::map<int, std::vector<int>>& left, int seat,
                    double t, int rise, double from) {
    auto collected = orbs.find(seat);
    if (collected == orbs.end()) return 0;
    std::vector<int>& remaining = left[seat];
    int taken = 0;
    for (size_t i = 0; i < remaining.size() && taken < rise; ++i) {
      if (collected->second[i].t < from) continue;
      if (collected->second[i].t > t) break;
      const int part = std::min(remaining[i], rise - taken);
      remaining[i] -= part;
      taken += part;
    }
    return taken;
  }

  // ---- health: a hit finds what the last one left, and a fresh unit is whole ----

  void hits() {
    std::map<int64_t, const Line*> last;  // by view in its room
    for (const Line* hit : all("hit")) {
      const int view = hit->get("view");
      if (view <= 0) continue;
      const json& was = (*hit->fields)["was"];
      if (!was.is_array() || was.size() != 2) continue;
      const int health = was[0].get<int>(), shield = was[1].get<int>();
      const Line* before = last[inRoom(hit->room, view)];
      last[inRoom(hit->room, view)] = hit;
      const std::string unit = "seat " + std::to_string(hit->get("team")) + " (view " + std::to_string(view) + ")";
      if (!before || isNewLife(*before, *hit, view)) {
        const double born = birth(*hit, view);
        // The unit's start as the first peer saw it: a pickup between that and
        // this peer's first sight of it explains what this hit finds, too.
        const double started = startOf(hit->room, view, born);
        if (born - started > rules_.newsSeconds || explained(view, hit->get("team"), *hit, started)) continue;
        if (health != rules_.fullHealth || shield != rules_.fullShield)
          flag(hit->t, "fresh",
               unit + " met its first hit with health " + std::to_string(health) + " and shield " +
                   std::to_string(shield) + ", not " + std::to_string(rules_.fullHealth) + " and " +
                   std::to_string(rules_.fullShield) + " (client " + std::to_string(hit->client) + ")",
               "view " + std::to_string(view) + " " + seconds(hit->t));
        continue;
      }
      const int leftHealth = before->get("health", 0), leftShield = before->get("shield", 0);
      if (health + shield <= std::max(leftHealth, 0) + leftShield) continue;
      if (explained(view, hit->get("team"), *hit, before->t)) continue;
      flag(hit->t, "health",
           unit + " was hit with health " + std::to_string(health) + " and shield " + std::to_string(shield) +
               " though the hit at " + seconds(before->t) + " left " + std::to_string(leftHealth) + " and " +
               std::to_string(leftShield) + " (client " + std::to_string(hit->client) + ")",
           "view " + std::to_string(view) + " " + seconds(hit->t));
    }
  }

  // The unit the hit finds is another than the one before found: the last
  // hit killed it, it was removed, or the peer that judged the last hit saw
  // it die or a new unit start under its view id while still in that room.
  bool isNewLife(const Line& before, const Line& hit, int view) const {
    if (before.get("health", 0) <= 0) return true;
    for (const Line* l : aboutView(hit.room, view)) {
      if (l->order <= before.order) continue;
      if (l->order > hit.order) break;
      // A peer lets its copy go as a human's unit takes the seat; the unit
      // lives on where the hits are judged until the removal gets there.
      if (l->ev == "removed" && l->client == hit.client) return true;
      if (l->life == before.life && (l->ev == "unit" || l->ev == "death")) return true;
    }
    return false;
  }

  // When the unit a peer first saw at `born` started, as the first peer to
  // show it saw it (no death or removal between). A peer that met it long
  // after that, coming into the room, never saw what it had been through:
  // to that peer it is no fresh unit.
  double startOf(int room, int view, double born) const {
    double started = born;
    for (const Line* l : aboutView(room, view)) {
      if (l->t >= born) break;
      if (l->ev == "death" || l->ev == "removed") started = born;
      else if (l->ev == "unit" && started == born) started = l->t;
    }
    return started;
  }

  // When the judging peer saw the unit start: its last "unit" line before the hit, in that room.
  double birth(const Line& hit, int view) const {
    double born = -kForever;
    for (const Line* l : aboutView(hit.room, view)) {
      if (l->order > hit.order) break;
      if (l->ev == "unit" && l->life == hit.life) born = l->t;
    }
    return born;
  }

  // A pickup or a heal since `since` raised the unit's values. A heal by the
  // unit's owner on another peer takes a while to reach the judge.
  bool explained(int view, int team, const Line& hit, double since) const {
    for (const Line* l : aboutView(hit.room, view)) {
      if (l->order > hit.order) break;
      if (l->ev == "pickup" && l->t >= since) return true;  // one in the frame of the last hit, after it, too
      if (l->ev == "heal" && l->t > (l->client == hit.client ? since : since - rules_.newsSeconds)) return true;
    }
    for (const Line* l : all("pickup"))  // a pickup line without a view names the seat
      if (l->room == hit.room && l->t > since && l->t <= hit.t && l->get("view") <= 0 && l->get("team") == team)
        return true;
    return false;
  }

  // The lines that name a view: its start, death, removal, pickups and heals, in time order.
  const std::vector<const Line*>& aboutView(int room, int view) const {
    if (byView_.empty())
      for (const Line& l : lines_)
        if (l.life >= 0 && (l.ev == "unit" || l.ev == "death" || l.ev == "removed" || l.ev == "pickup" || l.ev == "heal"))
          byView_[inRoom(l.room, l.get("view"))].push_back(&l);
    static const std::vector<const Line*> none;
    auto it = byView_.find(inRoom(room, view));
    return it == byView_.end() ? none : it->second;
  }

  // ---- seat: the master always sees a unit in every seat it has filled ----

  struct Held {
    int team;
    bool bot;
  };

  void seats() {
    for (const Life& life : lives_) seatsOf(life);
  }

  void seatsOf(const Life& life) {
    std::map<int, Held> units;  // by view
    std::map<int, bool> botView;  // by view, from the "seat" line just before its "unit"
    std::vector<int> count(static_cast<size_t>(rules_.seats), 0);
    std::vector<double> emptySince(count.size(), -1);  // -1: held, or never filled
    std::vector<double> emptyAsMaster(count.size(), 0);  // of the gap so far, the time this client was master
    int master = 0;
    double lastT = life.start;
    auto isMaster = [&] { return master != 0 && master == life.peer; };
    auto advance = [&](double t) {
      if (isMaster())
        for (size_t s = 0; s < count.size(); ++s)
          if (emptySince[s] >= 0) emptyAsMaster[s] += t - lastT;
      lastT = t;
    };
    auto closeGap = [&](size_t s, double t, bool filled) {
      if (emptySince[s] < 0) return;
      if (emptyAsMaster[s] > rules_.longestEmptySeat)
        flag(emptySince[s], "seat",
             "seat " + std::to_string(s) + " stood without a unit for " + seconds(t - emptySince[s]) +
                 (filled ? "" : " (to the end of the trace)") + " on the master (client " +
                 std::to_string(life.client) + ", peer " + std::to_string(life.peer) + ")",
             "seat " + std::to_string(s) + " " + seconds(emptySince[s]));
      emptySince[s] = -1;
      emptyAsMaster[s] = 0;
    };
    auto change = [&](int team, int by, double t) {
      if (team < 0 || team >= rules_.seats) return;
      const size_t s = static_cast<size_t>(team);
      count[s] += by;
      if (count[s] > 0) {
        closeGap(s, t, true);
      } else if (by < 0 && emptySince[s] < 0) {
        emptySince[s] = t;
        emptyAsMaster[s] = 0;
      }
    };
    auto drop = [&](int view, double t) {
      auto it = units.find(view);
      if (it == units.end()) return;
      const int team = it->second.team;
      units.erase(it);
      change(team, -1, t);
    };
    for (const Line* l : life.lines) {
      advance(l->t);
      const int view = l->get("view");
      if (l->ev == "joined") {
        master = l->get("master", 0);
      } else if (l->ev == "master") {
        master = l->get("actor", 0);
      } else if (l->ev == "seat") {
        botView[view] = l->fields->value("bot", false);
      } else if (l->ev == "unit") {
        drop(view, l->t);  // a view id comes free with its unit and may name the next one
        units[view] = {l->get("team"), botView[view]};
        change(l->get("team"), +1, l->t);
      } else if (l->ev == "death") {
        if (auto it = units.find(view); it != units.end() && it->second.bot) drop(view, l->t);
      } else if (l->ev == "removed") {
        drop(view, l->t);
      } else if (l->ev == "left") {
        // A human's unit goes with its owner, dead or alive.
        std::vector<int> gone;
        for (auto& [v, held] : units)
          if (!held.bot && held.team == l->get("team")) gone.push_back(v);
        for (int v : gone) drop(v, l->t);
      }
    }
    advance(life.end);
    for (size_t s = 0; s < count.size(); ++s) closeGap(s, life.end, false);
  }

  // ---- master: the role moves only from a master that left or handed it on ----

  void masters() {
    struct Change {
      double t;
      int from, to, client, room;
    };
    std::vector<Change> changes;
    for (const Life& life : lives_) {
      int master = 0;
      for (const Line* l : life.lines) {
        if (l->ev == "joined") master = l->get("master", 0);
        if (l->ev != "master") continue;
        const int actor = l->get("actor", 0);
        if (master != 0 && actor != master) changes.push_back({l->t, master, actor, life.client, life.room});
        master = actor;
      }
    }
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.t < b.t; });
    for (const Change& c : changes) {
      if (wentAway(c.room, c.from, c.t) || handedOver(c.room, c.from, c.to, c.t) || handedOver(c.room, c.to, c.from, c.t))
        continue;
      std::string claim;
      for (const Line* l : all("claim"))
        if (l->room == c.room && l->peer == c.to && l->t <= c.t && l->t >= c.t - rules_.newsSeconds)
          claim = text(*l->fields, "why");
      flag(c.t, "master",
           "the master role moved from peer " + std::to_string(c.from) + " to peer " + std::to_string(c.to) +
               " while peer " + std::to_string(c.from) + " was still in the room" +
               (claim.empty() ? "" : " (peer " + std::to_string(c.to) + " claimed it: " + claim + ")") + " (client " +
               std::to_string(c.client) + " saw it)",
           std::to_string(c.room) + " " + std::to_string(c.from) + ">" + std::to_string(c.to));
    }
  }

  // The peer left the room by then, as its own trace or any other says.
  bool wentAway(int room, int peer, double t) const {
    for (const Line* l : all("left"))
      if (l->room == room && l->get("actor") == peer && l->t <= t + rules_.newsSeconds) return true;
    for (const Life& life : lives_)
      if (life.room == room && life.peer == peer && life.end <= t + rules_.newsSeconds && life.end < traceEnd_)
        return true;
    return false;
  }

  bool handedOver(int room, int from, int to, double t) const {
    for (const Line* l : all("handover"))
      if (l->room == room && l->peer == from && l->get("to") == to && l->t <= t) return true;
    return false;
  }

  // ---- death: every peer that saw it tells the same story ----

  void deaths() {
    struct Seen {
      double t;
      int room, view, team;
      std::vector<const Line*> lines;
    };
    std::vector<Seen> seen;
    for (const Line* d : all("death")) {
      const int view = d->get("view"), team = d->get("team");
      auto same = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) {
        if (s.room != d->room || s.view != view || s.team != team) return false;
        // The moment the master judged it names one death on every peer,
        // however late its news comes; without one, deaths close in time are one.
        const Line& first = *s.lines.front();
        if (first.fields->contains("moment") && d->fields->contains("moment")) {
          if ((*first.fields)["moment"] != (*d->fields)["moment"]) return false;
        } else if (d->t - s.t > rules_.newsSeconds) {
          return false;
        }
        return std::none_of(s.lines.begin(), s.lines.end(), [&](const Line* o) { return o->client == d->client; });
      });
      if (same == seen.end())
        seen.push_back({d->t, d->room, view, team, {d}});
      else
        same->lines.push_back(d);
    }
    for (const Seen& s : seen) {
      const Line& first = *s.lines.front();
      std::string stories;
      bool agree = true;
      for (const Line* d : s.lines) {
        agree &= d->get("by") == first.get("by") && d->get("level") == first.get("level");
        stories += (stories.empty() ? "" : "; ") + std::string("client ") + std::to_string(d->client) + " killer " +
                   std::to_string(d->get("by")) + ", level " + std::to_string(d->get("level"));
      }
      if (!agree)
        flag(s.t, "death",
             "the peers tell the death of seat " + std::to_string(s.team) + " (view " + std::to_string(s.view) +
                 ") apart: " + stories,
             "view " + std::to_string(s.view) + " " + seconds(s.t));
      // A peer that has just come may tell an old death the room kept for it: nobody else sees that one again.
      if (first.t - lives_[static_cast<size_t>(first.life)].start < rules_.newsSeconds) continue;
      for (const Life& life : lives_) {
        if (!sawItAll(life, s.room, s.t)) continue;
        if (std::any_of(s.lines.begin(), s.lines.end(), [&](const Line* d) { return d->life == &life - lives_.data(); }))
          continue;
        if (letGo(life, s.room, s.view, s.t)) continue;
        flag(s.t, "death",
             "client " + std::to_string(life.client) + ", in the room all along, never saw the death of seat " +
                 std::to_string(s.team) + " (view " + std::to_string(s.view) + ") that client " +
                 std::to_string(first.client) + " told",
             "view " + std::to_string(s.view) + " " + seconds(s.t) + " client " + std::to_string(life.client));
      }
    }
  }

  // The client let its copy of the unit go (a human's unit came for the seat)
  // about when the death came: the news found no unit there to die.
  bool letGo(const Life& life, int room, int view, double t) const {
    const int index = static_cast<int>(&life - lives_.data());
    for (const Line* l : aboutView(room, view))
      if (l->ev == "removed" && l->life == index && std::abs(l->t - t) <= rules_.newsSeconds) return true;
    return false;
  }

  // The client was in the room long enough before and after `t` that a death then must reach it.
  bool sawItAll(const Life& life, int room, double t) const {
    return life.room == room && life.start <= t - rules_.newsSeconds && life.end >= t + rules_.newsSeconds;
  }

  RefereeRules rules_;
  std::vector<Line> lines_;
  std::vector<Life> lives_;
  double traceEnd_ = 0;
  std::vector<Found> found_;
  mutable std::map<int64_t, std::vector<const Line*>> byView_;
  std::vector<std::string> rooms_;
  mutable std::map<std::string, std::vector<const Line*>> byEvent_;
};

}  // namespace

std::vector<Violation> refereeTrace(const std::vector<json>& lines, const RefereeRules& rules) {
  return Referee(lines, rules).judge();
}

std::string describe(const std::vector<Violation>& violations) {
  std::string out;
  for (const Violation& v : violations) {
    char t[32];
    std::snprintf(t, sizeof t, "%9.3f s  ", v.t);
    out += t + v.rule + ": " + v.what + "\n";
  }
  return out;
}

std::vector<json> readTraceFile(const std::filesystem::path& file) {
  std::vector<json> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    json j = json::parse(line, nullptr, false);
    if (!j.is_discarded()) out.push_back(std::move(j));
  }
  return out;
}

}  // namespace test_support

/*
 * Converts match records to single JSON lines and back, and answers questions about a life's
 * levels and kills over a span of time. Writing goes from record to seat to life, and reading
 * follows the same nesting. Fields read with at() are required and throw when absent, while those
 * read with value() fall back to a default, so a line may leave them out.
 */
#include "sim/match_record.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace sim {

namespace {
using Json = nlohmann::ordered_json;

// Rounds to the nearest millisecond: 1.23456 becomes 1.235.
double ms(double t) { return std::round(t * 1000.0) / 1000.0; }

Json lifeJson(const Life& life) {
  Json kills = Json::array();
  for (double t : life.kills) kills.push_back(ms(t));
  Json levels = Json::array();
  // Written as a pair, [time, level]; lifeFrom() reads it back by position, so the order must
  // stay.
  for (const LevelChange& c : life.levels) levels.push_back({ms(c.t), c.level});
  Json grants = Json::array();
  for (const Grant& g : life.grants) grants.push_back({{"upgrade", g.upgrade}, {"t", ms(g.t)}, {"level", g.level}});
  return {{"name", life.name}, {"from", ms(life.from)}, {"to", ms(life.to)}, {"end", life.end},
          {"killer", life.killer}, {"kills", kills}, {"levels", levels}, {"grants", grants}};
}

Json seatJson(const SeatRecord& seat) {
  Json levels = Json::array();
  // A missing sample is written as null and not dropped, because a sample's place in the list is
  // what gives its time.
  for (const auto& level : seat.levels) levels.push_back(level ? Json(*level) : Json(nullptr));
  Json lives = Json::array();
  for (const Life& life : seat.lives) lives.push_back(lifeJson(life));
  return {{"seat", seat.seat},   {"profile", seat.profile},     {"parts", seat.parts},
          {"kills", seat.kills}, {"deaths", seat.deaths},       {"falls", seat.falls},
          {"bestLevel", seat.bestLevel}, {"timeAlive", ms(seat.timeAlive)}, {"levels", levels},
          {"lives", lives}};
}

Life lifeFrom(const nlohmann::json& j) {
  Life life;
  life.name = j.value("name", "");
  life.from = j.at("from").get<double>();
  life.to = j.at("to").get<double>();
  life.end = j.value("end", kEndTime);
  life.killer = j.value("killer", -1);
  for (const auto& t : j.value("kills", nlohmann::json::array())) life.kills.push_back(t.get<double>());
  for (const auto& c : j.value("levels", nlohmann::json::array()))
    life.levels.push_back({c.at(0).get<double>(), c.at(1).get<int>()});
  for (const auto& g : j.value("grants", nlohmann::json::array()))
    life.grants.push_back({g.at("upgrade").get<std::string>(), g.at("t").get<double>(), g.at("level").get<int>()});
  return life;
}

SeatRecord seatFrom(const nlohmann::json& j) {
  SeatRecord seat;
  seat.seat = j.at("seat").get<int>();
  seat.profile = j.at("profile").get<std::string>();
  if (j.contains("parts")) seat.parts = j.at("parts").get<std::array<int, 5>>();
  seat.kills = j.value("kills", 0);
  seat.deaths = j.value("deaths", 0);
  seat.falls = j.value("falls", 0);
  seat.bestLevel = j.value("bestLevel", 0);
  seat.timeAlive = j.value("timeAlive", 0.0);
  for (const auto& level : j.value("levels", nlohmann::json::array()))
    seat.levels.push_back(level.is_null() ? std::nullopt : std::optional<int>(level.get<int>()));
  for (const auto& life : j.value("lives", nlohmann::json::array())) seat.lives.push_back(lifeFrom(life));
  return seat;
}
}  // namespace

int Life::bestLevel() const {
  int best = 0;
  for (const LevelChange& c : levels) best = std::max(best, c.level);
  return best;
}

// Take levels 1 at 0 s, 2 at 10 s and 3 at 30 s, asked from 10 to 30. Level 2 is held at the
// start, and 3 comes exactly at the stop, so the result is 2 if the life goes on to 50 s but 3 if
// it ends at 30 s.
int Life::bestLevelBetween(double start, double stop) const {
  int best = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    // Picks the last change at or before the start, that is, one with no later change that also
    // lies at or before it.
    bool heldAtStart = levels[i].t <= start && (i + 1 == levels.size() || levels[i + 1].t > start);
    bool reachedInside = levels[i].t > start && (levels[i].t < stop || (stop >= to && levels[i].t <= to));
    if (heldAtStart || reachedInside) best = std::max(best, levels[i].level);
  }
  return best;
}

int Life::killsBetween(double start, double stop) const {
  // Open at the start and closed at the stop, so two windows that meet at one moment count a kill
  // at that moment once, in the earlier one.
  return static_cast<int>(std::count_if(kills.begin(), kills.end(), [&](double k) { return k > start && k <= stop; }));
}

std::string toJsonLine(const MatchRecord& record) {
  Json seats = Json::array();
  for (const SeatRecord& seat : record.seats) seats.push_back(seatJson(seat));
  // ordered_json keeps the fields in the order given here, so reordering them changes the bytes of
  // the output.
  Json line = {{"match", record.match},           {"seed", record.seed},
               {"seconds", record.seconds},       {"withPlayer", record.withPlayer},
               {"sampleEvery", record.sampleEvery}, {"seats", seats}};
  return line.dump();
}

MatchRecord fromJson(const nlohmann::json& line) {
  MatchRecord record;
  record.match = line.value("match", 0);
  record.seed = line.value("seed", uint64_t{0});
  record.seconds = line.at("seconds").get<double>();
  record.withPlayer = line.value("withPlayer", false);
  record.sampleEvery = line.value("sampleEvery", 0.0);
  for (const auto& seat : line.at("seats")) record.seats.push_back(seatFrom(seat));
  return record;
}

std::vector<MatchRecord> readMatches(std::string_view text) {
  std::vector<MatchRecord> records;
  size_t lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; the rest then becomes empty and the loop ends.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Counted before blank lines are skipped, so the number in an error matches the line in the
    // text.
    ++lineNumber;
    // With "\r" among the blanks, an empty line that ends in CR LF is skipped too.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    try {
      records.push_back(fromJson(nlohmann::json::parse(line)));
    } catch (const nlohmann::json::exception& e) {
      throw std::runtime_error("matches line " + std::to_string(lineNumber) + ": " + e.what());
    }
  }
  return records;
}

}  // namespace sim

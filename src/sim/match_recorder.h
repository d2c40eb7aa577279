#pragma once
// Keeps the record of one match as the game reports it: the match trace
// tells when a unit takes its seat, its machine and every level change; the
// death news tells every death, falls included; the grant news every grant. A life runs
// from a unit's seat event to its death, to the end of the match, or to the
// moment the match scene goes (a dead human's peer goes back to the menu).

#include <array>
#include <string>
#include <vector>

#include "app/match_summary.h"
#include "combat/death_news.h"
#include "connection/keys.h"
#include "engine/event.h"
#include "engine/trace.h"
#include "engine/world.h"
#include "sim/match_record.h"

namespace sim {

class MatchRecorder {
 public:
  explicit MatchRecorder(double sampleEvery);
  MatchRecorder(const MatchRecorder&) = delete;
  MatchRecorder& operator=(const MatchRecorder&) = delete;

  // To be installed on the world's trace before its first event.
  engine::Trace::Listener listener();
  // Deaths, grants and scene changes of the world being recorded.
  void watch(engine::World& world);

  // Game time of the next level sample.
  double nextSample() const { return sampleEvery_ * static_cast<double>(samples_ + 1); }
  // Takes the seats' levels from the room, or none while no match runs.
  void sampleLevels(engine::World& world);

  // Closes the lives still open at endTime and takes the seats' totals from
  // the match summary (MatchSummary::seats()).
  MatchRecord finish(const std::array<app::SeatTally, connection::keys::kSeats>& totals, double endTime);

  // ---- what the game tells, also for tests that play events by hand ----
  void heard(double t, const std::string& event, const nlohmann::ordered_json& fields);
  void died(double t, const combat::Death& death);
  void granted(double t, int seat, const std::string& upgrade);
  void matchLeft(double t);

 private:
  static constexpr size_t kSeats = connection::keys::kSeats;
  struct SeatState {
    SeatRecord record;
    bool open = false;  // the last life is still going on
    int level = connection::keys::kStartLevel;
  };
  Life* openLife(int seat);
  void seatTaken(double t, int seat, bool bot, const std::string& name);
  void levelsChanged(double t, const std::vector<int>& levels);
  void close(SeatState& seat, double t, const std::string& end);

  double sampleEvery_;
  int samples_ = 0;
  std::array<SeatState, kSeats> seats_;
  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace sim

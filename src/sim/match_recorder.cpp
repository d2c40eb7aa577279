/*
 * Folds the events of one running match into a state per seat, from which finish makes the record.
 * seatTaken opens a life; a death, the loss of the match scene, a new unit in the seat or finish
 * closes it. While a seat is open, its last life is the one that grants and level changes are
 * written to. The handlers hold this recorder's address, so it must outlive whatever calls them,
 * and finish comes last because it closes what is still open.
 */
#include "sim/match_recorder.h"

#include "connection/net_access.h"
#include "connection/room_extensions.h"
#include "content/scenes.h"
#include "progression/grant_news.h"

namespace sim {

namespace {
// Also turns away the -1 that stands in for a missing team field, before anything is used as an
// index.
bool isSeat(int seat) { return seat >= 0 && seat < connection::keys::kSeats; }

std::string botProfile(int seat) { return "Bot" + std::to_string(seat); }
}  // namespace

MatchRecorder::MatchRecorder(double sampleEvery) : sampleEvery_(sampleEvery) {
  for (size_t i = 0; i < kSeats; ++i) seats_[i].record.seat = static_cast<int>(i);
}

engine::Trace::Listener MatchRecorder::listener() {
  return [this](double t, const std::string& event, const nlohmann::ordered_json& fields) { heard(t, event, fields); };
}

void MatchRecorder::watch(engine::World& world) {
  engine::World::Scope in(world);
  // The time is read inside the handler, so a life is stamped with the moment of the news. The
  // world is captured by reference and must still exist then.
  subscriptions_.push_back(combat::deathNews(world).subscribe(
      [this, &world](const combat::Death& death) { died(world.time().timeExact(), death); }));
  subscriptions_.push_back(progression::grantNews(world).subscribe(
      [this, &world](const progression::Grant& g) { granted(world.time().timeExact(), g.team, g.upgrade); }));
  subscriptions_.push_back(world.sceneLoaded().subscribe([this, &world](int scene) {
    if (scene != content::kMatchScene) matchLeft(world.time().timeExact());
  }));
}

// Other events are ignored, and a seat event without a bot field is taken for a bot's.
void MatchRecorder::heard(double t, const std::string& event, const nlohmann::ordered_json& fields) {
  if (event == "seat") {
    seatTaken(t, fields.value("team", -1), fields.value("bot", true), fields.value("name", ""));
  } else if (event == "assemble") {
    int seat = fields.value("team", -1);
    if (isSeat(seat) && fields.contains("parts"))
      seats_[static_cast<size_t>(seat)].record.parts = fields["parts"].get<std::array<int, 5>>();
  } else if (event == "score") {
    levelsChanged(t, fields.value("levels", std::vector<int>{}));
  }
}

// openLife has checked the seat before it is used as an index. A grant to a seat without a living
// unit is dropped.
void MatchRecorder::granted(double t, int seat, const std::string& upgrade) {
  if (Life* life = openLife(seat)) life->grants.push_back({upgrade, t, seats_[static_cast<size_t>(seat)].level});
}

// The pointer leads into the seat's vector of lives, and the next seatTaken may move them, so use
// it at once and do not keep it.
Life* MatchRecorder::openLife(int seat) {
  if (!isSeat(seat)) return nullptr;
  SeatState& s = seats_[static_cast<size_t>(seat)];
  return s.open ? &s.record.lives.back() : nullptr;
}

// A seat taken again while its last unit still lives means that unit went without a death.
void MatchRecorder::seatTaken(double t, int seat, bool bot, const std::string& name) {
  if (!isSeat(seat)) return;
  SeatState& s = seats_[static_cast<size_t>(seat)];
  if (s.open) close(s, t, kEndGone);
  s.record.profile = bot ? botProfile(seat) : kAutopilotProfile;
  Life life;
  life.name = name;
  life.from = t;
  // A life starts with the level its seat already has, so the list is never empty even if no
  // change follows.
  life.levels.push_back({t, s.level});
  s.record.lives.push_back(std::move(life));
  s.open = true;
}

void MatchRecorder::levelsChanged(double t, const std::vector<int>& levels) {
  for (size_t i = 0; i < kSeats && i < levels.size(); ++i) {
    SeatState& s = seats_[i];
    if (levels[i] == s.level) continue;
    // Kept even when no unit is alive: a seat that goes from 3 to 5 between two lives starts the
    // next one at 5.
    s.level = levels[i];
    if (s.open) s.record.lives.back().levels.push_back({t, s.level});
  }
}

// A kill counts for the killer's seat unless nobody else did it, as in the match summary.
void MatchRecorder::died(double t, const combat::Death& death) {
  if (!isSeat(death.team)) return;
  SeatState& victim = seats_[static_cast<size_t>(death.team)];
  if (victim.open) {
    // A unit that shot itself keeps its own seat as killer, yet the check further down gives it no
    // kill.
    victim.record.lives.back().killer = death.fell ? -1 : death.by;
    close(victim, t, death.fell ? kEndFall : kEndDeath);
  }
  if (death.fell || death.by == death.team || !isSeat(death.by)) return;
  // A shot may land after its unit has died: the kill is that unit's life's,
  // the seat's last, whether or not a new unit holds the seat yet.
  auto& killerLives = seats_[static_cast<size_t>(death.by)].record.lives;
  if (!killerLives.empty()) killerLives.back().kills.push_back(t);
}

void MatchRecorder::matchLeft(double t) {
  for (SeatState& s : seats_) {
    if (s.open) close(s, t, kEndGone);
    s.level = connection::keys::kStartLevel;  // the next room starts over
  }
}

// Needs at least one life in the seat. That holds whenever open is true, as seatTaken adds the
// life before setting the flag.
void MatchRecorder::close(SeatState& seat, double t, const std::string& end) {
  Life& life = seat.record.lives.back();
  life.to = t;
  life.end = end;
  seat.open = false;
}

void MatchRecorder::sampleLevels(engine::World& world) {
  // Counts even when no match is running, and each seat then gets an empty entry. The index of a
  // sample thus keeps giving its time: after two samples 10 s apart, the next is due at 30 s.
  ++samples_;
  engine::World::Scope in(world);
  std::optional<connection::IntArray> score;
  if (world.activeSceneIndex() == content::kMatchScene) score = connection::RoomExtensions::GetScore();
  for (size_t i = 0; i < kSeats; ++i) {
    std::optional<int> level;
    if (score && i < score->size()) level = (*score)[i];
    seats_[i].record.levels.push_back(level);
  }
}

MatchRecord MatchRecorder::finish(const std::array<app::SeatTally, connection::keys::kSeats>& totals, double endTime) {
  MatchRecord record;
  record.seconds = endTime;
  record.sampleEvery = sampleEvery_;
  for (size_t i = 0; i < kSeats; ++i) {
    SeatState& s = seats_[i];
    if (s.open) close(s, endTime, kEndTime);
    // Works on a copy, so the time alive is summed from 0 and the recorder's own state keeps no
    // totals. Match number, seed and withPlayer stay at their defaults for the caller to fill in.
    SeatRecord seat = s.record;
    const app::SeatTally& tally = totals[i];
    seat.kills = tally.kills;
    seat.deaths = tally.deaths;
    seat.falls = tally.falls;
    seat.bestLevel = tally.bestLevel;
    for (const Life& life : seat.lives) seat.timeAlive += life.seconds();
    record.seats.push_back(std::move(seat));
  }
  return record;
}

}  // namespace sim

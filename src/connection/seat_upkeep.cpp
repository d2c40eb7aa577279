// Keeping every seat filled, on the master: one live unit per seat, a human's
// or else a bot, and seat counts that say so. The seating steps keep them so
// as long as each master hears everything; this mends what a master that
// left, lost the role or wrote over another's change did not finish, from
// what the master sees now: the peers in the room, their seats, the units.
//
// A change on its way (a seat the master before sent out, a bot it made)
// looks wrong for a moment, so a seat is mended only once it has looked
// wrong for kSeatGraceSeconds; a count below 0 is always wrong, at once.
#include <algorithm>
#include <utility>

#include "connection/game_manager.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/room_door.h"
#include "connection/network_manager.h"
#include "connection/player_extensions.h"
#include "connection/room_extensions.h"
#include "connection/seat_counts.h"
#include "connection/unit_seat.h"
#include "net/net_view.h"

namespace connection {

namespace {
constexpr double kNotTroubled = -1;
}

void NetworkManagerCustom::onFrame() {
  const double now = world().time().timeExact();
  if (now < nextUpkeep_) return;
  nextUpkeep_ = now + kSeatUpkeepSeconds;
  keepSeats();
}

// The master keeps the seats once the match has begun here: its own seat
// taken (or none wanted), and no handover of the role under way.
bool NetworkManagerCustom::keepsSeats() const {
  if (!room().isMaster() || handedOverTo_ != 0) return false;
  if (world().activeSceneIndex() != onlineSceneIndex || !GameManager::GetInstance()) return false;
  return !seatLocalPeer || seatOf(localPeer()).has_value();
}

NetworkManagerCustom::SeatHolders NetworkManagerCustom::seatHolders() const {
  SeatHolders holders;
  holders.humans.assign(keys::kSeats, 0);
  for (const net::PeerState* p : room().peers()) {
    const std::optional<int> seat = seatOf(p->number);
    if (seat && *seat >= 0 && *seat < keys::kSeats)
      ++holders.humans[static_cast<size_t>(*seat)];
    else if (!seat && p->number != localPeer())
      holders.unknown.push_back(p->number);
  }
  return holders;
}

void NetworkManagerCustom::keepSeats() {
  if (!keepsSeats()) {
    troubledSince_.clear();
    return;
  }
  freeRefusedOffers();
  if (!seatingUnseated_) seatTheUnknown();
  SeatHolders holders = seatHolders();
  holders.humanUnitHere = seatsWithAHumanUnit();
  auto humanCounts = RoomExtensions::GetSize(room(), false);
  auto botCounts = RoomExtensions::GetSize(room(), true);
  if (!humanCounts || !botCounts) return;
  const int seats = static_cast<int>(std::min({humanCounts->size(), botCounts->size(), size_t{keys::kSeats}}));
  troubledSince_.resize(static_cast<size_t>(seats), kNotTroubled);
  const std::vector<std::vector<UnitSeat*>> botsBySeat = liveBotsBySeat();
  for (int team = 0; team < seats; ++team) mendSeat(team, holders, botsBySeat[static_cast<size_t>(team)]);
}

// What a seat should hold: the humans that hold it, or else one bot (in a
// seat that has a bot template). While a peer has not answered, a seat
// counted for a human that no known peer holds may be that peer's, and its
// count stands; with every peer known, such a count belongs to one who left.
void NetworkManagerCustom::mendSeat(int team, const SeatHolders& holders,
                                    const std::vector<UnitSeat*>& liveBots) {
  net::RoomClient& r = room();
  const int humans = SeatCounts::Of(r, team, false);
  const int botCount = SeatCounts::Of(r, team, true);
  const int held = holders.humans[static_cast<size_t>(team)];
  const int wantHumans = holders.unknown.empty() ? held : std::max(held, humans);
  const int botsIn = static_cast<int>(liveBots.size());
  // A bot keeps a seat counted for a human until that human's unit is here
  // (the unit's arrival takes it away on every peer), and a seat held for a
  // joiner whose unit has not come gets one if its bot dies meanwhile.
  const bool keepsForHuman =
      !holders.humanUnitHere[static_cast<size_t>(team)] && (botsIn > 0 || awaitsJoiner(team));
  const bool wantsBot = wantHumans == 0 || keepsForHuman;
  const int wantBots = wantsBot && team < static_cast<int>(AiTemplates.size()) ? 1 : 0;
  const bool negative = SeatCounts::IsNegative(r, team, false) || SeatCounts::IsNegative(r, team, true);
  double& since = troubledSince_[static_cast<size_t>(team)];
  if (!negative && humans == wantHumans && botCount == wantBots && botsIn == wantBots) {
    since = kNotTroubled;
    return;
  }
  const double now = world().time().timeExact();
  if (!negative && since == kNotTroubled) since = now;
  if (!negative && now - since < kSeatGraceSeconds) return;
  since = kNotTroubled;
  if (negative || humans != wantHumans) {
    SeatCounts::Set(r, team, wantHumans, false);
    RoomExtensions::ResetScore(r, team);  // back to 8 once no human holds it
  }
  // Bots beyond the one wanted go; a seat that wants one and has none gets one.
  for (int i = wantBots; i < botsIn; ++i) liveBots[static_cast<size_t>(i)]->removeBot(false);
  if (wantBots == 1 && botsIn == 0) {
    clearLeftovers(team);
    SeatCounts::Set(r, team, 0, true);
    respawnAI(team);
  } else {
    SeatCounts::Set(r, team, std::min(botsIn, wantBots), true);
  }
}

std::vector<bool> NetworkManagerCustom::seatsWithAHumanUnit() const {
  std::vector<bool> here(keys::kSeats, false);
  for (UnitSeat* unit : world().findAll<UnitSeat>(true)) {
    const int team = PlayerExtensions::GetTeam(unit->view());
    if (!unit->isBot() && !unit->sceneObject().destroyQueued() && team >= 0 && team < keys::kSeats)
      here[static_cast<size_t>(team)] = true;
  }
  return here;
}

// Another peer in the room holds the seat and has had no unit here yet: a
// joiner whose unit is on its way (a human whose unit died has had one).
// This peer's own unit comes at once: its seat wants no bot first.
bool NetworkManagerCustom::awaitsJoiner(int team) const {
  for (const net::PeerState* p : room().peers())
    if (p->number != localPeer() && seatOf(p->number) == team && !unitsSeen_.count(p->number)) return true;
  return false;
}

// What is left in a seat that nobody holds: a dead bot that no master
// replaced, a unit of a human who has left.
void NetworkManagerCustom::clearLeftovers(int team) {
  for (UnitSeat* unit : world().findAll<UnitSeat>(true)) {
    if (unit->sceneObject().destroyQueued() || PlayerExtensions::GetTeam(unit->view()) != team) continue;
    const net::PeerState* maker = room().peer(unit->view().creator());
    const bool gone = unit->isBot() ? !unit->alive() : !maker || !maker->inRoom;
    if (gone) netDestroy(unit->sceneObject());
  }
}

// Per seat, the bots in it that have not gone (dead, or removed this frame).
std::vector<std::vector<UnitSeat*>> NetworkManagerCustom::liveBotsBySeat() {
  std::vector<std::vector<UnitSeat*>> bySeat(keys::kSeats);
  for (UnitSeat* bot : world().findAll<UnitSeat>(true)) {
    if (!bot->isBot() || bot->removed() || bot->sceneObject().destroyQueued() || !bot->alive()) continue;
    const int team = PlayerExtensions::GetTeam(bot->view());
    if (team >= 0 && team < keys::kSeats) bySeat[static_cast<size_t>(team)].push_back(bot);
  }
  return bySeat;
}

// Peers with no seat this master knows of entered while the role was
// elsewhere, and the master before may have seated them: a seat it counted
// that no known peer holds is one of theirs until they answer. So only the
// peers beyond those seats get one now (a second seat would never be taken),
// and, once they have been silent for kUnansweredSeatSeconds, all of them.
void NetworkManagerCustom::seatTheUnknown() {
  const SeatHolders holders = seatHolders();
  if (holders.unknown.empty()) return;
  int countedForNobody = 0;
  for (int team = 0; team < keys::kSeats; ++team)
    countedForNobody += std::max(0, SeatCounts::Of(room(), team, false) - holders.humans[static_cast<size_t>(team)]);
  const bool silentTooLong = world().time().timeExact() - chargedAt_ >= kUnansweredSeatSeconds;
  const int unknown = static_cast<int>(holders.unknown.size());
  const int toSeat = silentTooLong ? unknown : std::max(0, unknown - countedForNobody);
  for (int i = 0; i < toSeat; ++i) onPeerEntered(holders.unknown[static_cast<size_t>(unknown - 1 - i)]);
}

// A peer offered a seat here that wrote another one (given by the master
// before, its call on the way when this one was sent) sits there: the seat
// offered here is nobody's, and a bot takes it.
void NetworkManagerCustom::freeRefusedOffers() {
  for (auto it = offeredSeats_.begin(); it != offeredSeats_.end();) {
    const auto [peer, seat] = *it;
    if (!PlayerExtensions::HasTeam(peer) || PlayerExtensions::GetTeam(peer) == seat) {
      ++it;
      continue;
    }
    it = offeredSeats_.erase(it);
    SeatCounts::CountOut(room(), seat, false);
    RoomExtensions::ResetScore(room(), seat);
    respawnAI(seat);
  }
}

// The leaves heard while another peer was master and never counted out by
// it: that master was leaving itself, or lost the role before it could.
// A seat that some peer in the room holds again is left alone.
void NetworkManagerCustom::freeVacatedSeats() {
  const auto vacated = std::exchange(vacated_, {});
  for (const auto& [peer, seat] : vacated) {
    const SeatHolders holders = seatHolders();
    if (seat < 0 || seat >= keys::kSeats) continue;
    if (SeatCounts::Of(room(), seat, false) > holders.humans[static_cast<size_t>(seat)]) freeSeat(peer, seat);
  }
}

// The master of the moment has dealt with a leave heard here once it changes
// the seat's count: it counts the human out, or (the human never counted)
// seats someone new there.
void NetworkManagerCustom::forgetHandledVacancies() {
  auto humans = RoomExtensions::GetSize(room(), false);
  if (!humans) return;
  const auto changed = [&](int seat) {
    const auto at = static_cast<size_t>(seat);
    return seat >= 0 && at < humans->size() && (at >= humansSeen_.size() || humansSeen_[at] != (*humans)[at]);
  };
  std::erase_if(vacated_, [&](const auto& leave) { return changed(leave.second); });
  humansSeen_ = *humans;
}

void NetworkManagerCustom::forgetSeatKeeping() {
  vacated_.clear();
  troubledSince_.clear();
  chargedAt_ = world().time().timeExact();
  auto humans = RoomExtensions::GetSize(room(), false);
  humansSeen_ = humans ? *humans : std::vector<int32_t>{};
}

}  // namespace connection

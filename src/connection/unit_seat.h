#pragma once
// What the connection layer knows of a unit: who sits in it (a human, or a
// bot and its bot number), whether it still plays, and its view. Every unit
// object carries one from its template on, so seating, the shared values and
// the seat upkeep find units and tell humans from bots without knowing the
// unit's rules or its brain. Those register here what only they can answer
// (the unit's life) or do (a bot's removal).

#include <functional>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/ref.h"

namespace net {
class NetView;
}

namespace connection {

enum class SeatKind { Human, Bot };

class UnitSeat : public engine::Component {
 public:
  SeatKind kind() const { return kind_; }
  bool isBot() const { return kind_ == SeatKind::Bot; }
  // The bot number, which names the bot's per-bot room keys; -1 for a human.
  int botNumber() const { return botNumber_; }
  // Set as the template is built, before any part of the unit wakes.
  void seatBot(int number);

  net::NetView& view() const;

  // Alive as the unit's rules judge it; a unit whose rules have not said is alive.
  bool alive() const { return !life_ || life_(); }
  void answerLifeWith(std::function<bool()> life) { life_ = std::move(life); }

  // A bot taken from the room (it goes at the end of the frame): it no longer holds its seat.
  bool removed() const { return removed_; }
  void markRemoved() { removed_ = true; }
  // Asks the bot's brain to take the bot from the room; with respawn a fresh bot takes the seat.
  void removeBot(bool respawn) { removalAsked.raise(respawn); }
  engine::Event<bool> removalAsked;

 private:
  SeatKind kind_ = SeatKind::Human;
  int botNumber_ = -1;
  bool removed_ = false;
  std::function<bool()> life_;
  mutable engine::Ref<net::NetView> view_;
};

// The seat of the unit whose object holds this view; null for an object that is no unit.
UnitSeat* unitSeatOf(const net::NetView& view);

}  // namespace connection

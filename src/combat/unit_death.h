#pragma once
// A unit's death, on every peer. The master that judged the killing hit
// announces it with "RpcPlayerDead" naming the killer's view; every peer
// hides the unit, scatters its own orbs worth the unit's level and shows the
// explosion. The master replaces a dead bot at once. A dead human's own peer
// names the killer and watches it for the respawn time, then sends the call
// a second time, marked as its leave, which takes that human back to the menu.

#include <cstdint>

#include "engine/event.h"

namespace combat {

class Player;

class UnitDeath {
 public:
  static constexpr float kExplosionVolume = 0.1f;

  explicit UnitDeath(Player& unit) : unit_(unit) {}

  // Answers "RpcPlayerDead" on the unit's view, through the unit's own
  // handler (a unit class may have its own).
  void listen();
  // The handler of a unit that dies for good: the first call ends its life,
  // the second (only for a human) its match.
  void RpcPlayerDead(int16_t senderId);
  void showExplosion();
  // A human unit whose owner has left waits only for the master to remove
  // it: every peer hides it at once, and a peer that joins meanwhile (and
  // still hears of it from the room's store) never shows it.
  void hideOnceOwnerLeaves();
  // A bot made by a peer that still took itself for the master after the
  // role had moved (its program stalled) would be a second bot in a seat the
  // new master has filled: hidden everywhere and removed by the master.
  void dropIfMadeByADeposedMaster();

 private:
  void answer(int16_t senderId, bool leaving);
  void leaveUnseen();
  void firstCall(int16_t senderId);
  void secondCall();
  void findKiller(int16_t senderId);
  int killerSeat() const;
  void watchTheKiller();
  void resetPlacement();

  Player& unit_;
  engine::Subscription ownerLeft_;
  bool announcedHere_ = true;  // whether the death call being answered was this peer's own
  int judgedKillerSeat_ = -1;  // the killer's seat the death call being answered names (-1: none)
  int judgedLevel_ = 0;        // the level the death call being answered was judged at (0: none given)
  int32_t judgedMoment_ = 0;   // and the moment, which names its orbs
};

}  // namespace combat

#pragma once
// The brain of a bot. A unit is a bot exactly when its object carries one;
// the bot's number names its slot and its per-bot room keys.

#include "engine/animator.h"
#include "engine/world.h"

namespace bots {

class BotOverride : public engine::Behaviour {
 public:
  int AIID = 0;
  engine::Ref<engine::Animator> anim;

  // Removes the bot for everyone, frees its slot and, with respawn, seats a fresh bot there.
  void KillBot(bool respawn);
};

}  // namespace bots

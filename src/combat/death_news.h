#pragma once
// Every death this peer runs, for whoever keeps count of them (the match
// summary): the seat that died, its killer's seat or -1 for none, and its
// level at the time. A bot that falls out of the arena is news too, with no
// killer; only its owner sees the fall.

#include "engine/event.h"
#include "engine/world.h"

namespace combat {

struct Death {
  int team = 0;
  int by = -1;
  int level = 0;
  bool fell = false;
};

struct DeathNews {
  engine::Event<const Death&> died;
};

inline engine::Event<const Death&>& deathNews(engine::World& world) { return world.statics<DeathNews>().died; }

}  // namespace combat

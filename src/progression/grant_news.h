#pragma once
// Every upgrade granted in a match, on the peer that grants it: the local
// player's level-up grants on its own peer, a bot's on every peer. Summaries
// and balance runs listen here instead of reading the trace back.

#include <string>

#include "engine/event.h"
#include "engine/world.h"

namespace progression {

struct Grant {
  int team = 0;
  std::string upgrade;
};

struct GrantNews {
  engine::Event<const Grant&> granted;
};

inline engine::Event<const Grant&>& grantNews(engine::World& world) { return world.statics<GrantNews>().granted; }

}  // namespace progression

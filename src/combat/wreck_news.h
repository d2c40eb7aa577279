#pragma once
// A destroyed machine's wreck, for whoever scatters what it leaves behind:
// its level as the master judged it, where it stood, the orb templates it
// carries, and the name its death goes by on every peer (its view and the
// judged moment), so that every peer names the orbs alike.

#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/event.h"
#include "engine/world.h"

namespace combat {

struct Wreck {
  int level = 0;
  glm::vec3 at{0};
  glm::quat rotation{1, 0, 0, 0};
  const std::vector<engine::Ref<engine::SceneObject>>& drops;
  int32_t view = 0;
  int32_t moment = 0;
};

struct WreckNews {
  engine::Event<const Wreck&> wrecked;
};

inline engine::Event<const Wreck&>& wreckNews(engine::World& world) { return world.statics<WreckNews>().wrecked; }

}  // namespace combat

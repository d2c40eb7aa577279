#pragma once
// A clip played once where something was used.
// Least form: it goes to whatever the run installs (nothing by default) until the audio manager's positioned one-shots take it over.

#include <functional>
#include <glm/vec3.hpp>
#include <string>

#include "engine/world.h"

namespace pickups {

// pitch: spread around 1 (0 plays at exactly 1); volume 0 to 1.
using PlayAt = std::function<void(const std::string& clip, glm::vec3 position, float pitch, float volume)>;

void setPickupSound(engine::World& world, PlayAt play);
void playPickupSound(engine::World& world, const std::string& clip, glm::vec3 position, float pitch, float volume);

}  // namespace pickups

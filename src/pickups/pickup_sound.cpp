/*
 * Keeps one sound function per world and plays clips through it; an empty clip name or a world
 * without a function stays silent.
 */
#include "pickups/pickup_sound.h"

namespace pickups {

namespace {
struct Sound {
  PlayAt play;
};
}  // namespace

void setPickupSound(engine::World& world, PlayAt play) { world.statics<Sound>().play = std::move(play); }

void playPickupSound(engine::World& world, const std::string& clip, glm::vec3 position, float pitch, float volume) {
  if (clip.empty()) return;
  if (auto& play = world.statics<Sound>().play) play(clip, position, pitch, volume);
}

}  // namespace pickups

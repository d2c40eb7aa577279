#pragma once
// What one projectile kind looks and sounds like when it is fired: set on
// every unit template, one entry per kind 0..8.

#include "engine/world.h"
#include "audio/sound_clip.h"

namespace combat {

struct bulletProperties {
  audio::SoundClip shotClip;                  // played at the muzzle; may be empty
  engine::Ref<engine::SceneObject> muzzleFlash;  // effect template spawned at the muzzle; may be empty
  engine::Ref<engine::SceneObject> bullet;       // projectile template, carrying a Bullet
};

}  // namespace combat

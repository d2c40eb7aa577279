#pragma once
// The game's sound content: the audio manager that comes with the menu, the
// template of pooled positioned one-shots and the match's pool of them.

#include <string>

#include "engine/world.h"

namespace content {

inline const std::string kOneShotSound = "One Shot Sound";

void registerSoundTemplates(engine::World& world);
// Comes with the menu and stays for the program's life.
void buildAudio(engine::World& world);
// Emitters made when the match starts, enough for a busy fight's overlapping sounds.
void buildSoundPool(engine::World& world);
// The scene's main camera, with the listener on it.
engine::SceneObject& buildMainCamera(engine::World& world);

}  // namespace content

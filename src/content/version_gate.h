#pragma once
// The menu's version gate panel: heading, body, the running version, and
// the continue, retry and update controls.

#include "engine/world.h"
#include "frontend/version_control.h"

namespace content {

// The page the update control opens.
inline const std::string kUpdatePage = "https://torvane-clash.example/download";

// Builds the panel under `canvas`. `play` is the menu control that an outdated build may not use.
frontend::VersionControl& buildVersionGate(engine::World& world, engine::Transform& canvas, engine::SceneObject* play);

}  // namespace content

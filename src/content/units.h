#pragma once
// The unit templates: one for a human's machine and one per bot slot.

#include <string>
#include <vector>

#include "connection/network_manager.h"
#include "engine/world.h"
#include "physics/layers.h"

namespace content {

// The layer of the names and bars that float over machines: a dead player's
// camera hides it and watches the killer's machine bare.
constexpr int kOverheadLayer = physics::kOverheadLayer;

inline const std::string kPlayerTemplate = "Player";
// "Bot0" .. "Bot11"; entry i carries bot number i.
std::vector<std::string> botTemplateNames();
// Display names each bot may take.
std::vector<connection::AINames> botNames();

void registerUnitTemplates(engine::World& world);

}  // namespace content

#pragma once
// The application's shell on the menu: the carrier kept across scene loads
// (with the device services' start-up and the reminders on it), the exit
// window behind the back key, and the social links.

#include "engine/world.h"

namespace content {

void buildShell(engine::World& world, engine::Transform& canvas);

}  // namespace content

#pragma once
// The table a headless run ends with: each seat, who holds it and its level.

#include <cstdio>

#include "engine/world.h"

namespace app {

void printMatchTable(engine::World& world, std::FILE* out);

}  // namespace app

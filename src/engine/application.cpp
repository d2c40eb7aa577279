/*
 * Reports the build's version text and keeps a quit flag in each world's statics, unset until
 * requestQuit sets it.
 */
#include "engine/application.h"

#include "engine/world.h"

namespace engine {

namespace {
struct QuitRequest {
  bool asked = false;
};
}  // namespace

std::string_view appVersion() { return TORVANE_VERSION; }

void requestQuit(World& world) { world.statics<QuitRequest>().asked = true; }
bool quitRequested(World& world) { return world.statics<QuitRequest>().asked; }

}  // namespace engine

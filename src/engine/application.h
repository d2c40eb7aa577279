#pragma once
// The application as the platform reports it: the running version, and a
// request to quit that the program's own loop honours.

#include <string_view>

namespace engine {

class World;

// The running build's version text, e.g. "0.1.0".
std::string_view appVersion();

// Asks the program to end; it stops after the frame in which this was asked.
void requestQuit(World& world);
bool quitRequested(World& world);

}  // namespace engine

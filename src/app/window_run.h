#pragma once
// The windowed game: the loop of the client until the player closes it, the
// game time runs out, or the screenshot is taken.

#include <cstdio>
#include <string>

#include "app/options.h"

namespace app {

// Plays in a window. Returns false, with the reason, when no window could
// be opened; exitCode is then untouched.
bool runWindowed(const Options& options, std::FILE* out, std::string& why, int& exitCode);

}  // namespace app

#pragma once
// The game's version, as the window title shows it.

#include <string_view>

namespace app {

inline constexpr std::string_view kVersion = "0.1.0";

}  // namespace app

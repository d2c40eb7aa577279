#pragma once
// What the priorities screen tells the player about each upgrade.

#include <string>
#include <string_view>

namespace content {

// The description of a catalogue upgrade; "" for a name that is not one.
std::string upgradeDescription(std::string_view upgrade);

}  // namespace content

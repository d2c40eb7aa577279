#pragma once
// The stored preferences the menu makes sure of: a first start writes every
// default the game relies on, and later starts change nothing a player or
// another screen stored.

#include <string>

namespace engine {
class Log;
class Prefs;
class Random;
}  // namespace engine
namespace progression {
class UpgradeCatalogue;
}

namespace frontend {

// "User" and the number in four digits, leading zeros included: User0042.
std::string formatPlayerName(int number);
// A new player's name: a number from 1 to 9998.
std::string freshPlayerName(engine::Random& random);

// Writes each default that is missing, in the order the menu always has;
// keys that exist keep their values, whatever their form. The starter
// upgrades are the catalogue's.
void writeMissingDefaults(engine::Prefs& prefs, engine::Random& random, const progression::UpgradeCatalogue& catalogue);

// The stored music switch: "true" or "false" in any case. Anything else is
// not a switch the menu wrote; music then stays on, with a warning.
bool readMusicSwitch(const engine::Prefs& prefs, engine::Log& log);

}  // namespace frontend

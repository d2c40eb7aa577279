#pragma once
// The keys of the stored preferences that the menu, the garage and the
// progression screens read and write, held in one place so that no key is
// ever spelled twice. The catalogue entries' own keys are their names
// (upgradeManager::upgradeList).

#include <array>
#include <string>

namespace progression {

struct PrefsKeys {
  // Settings.
  static inline const std::string playerName = "VRK_playerName";      // text
  static inline const std::string networkMode = "VRK_networkMode";    // int
  static inline const std::string gameMode = "VRK_gameMode";          // int
  static inline const std::string serverAddress = "VRK_serverAddress";  // text
  static inline const std::string playMusic = "VRK_playMusic";        // text holding a boolean
  static inline const std::string appVolume = "VRK_appVolume";        // float
  static inline const std::string sensitivity = "Sensitivity";        // float
  // The part index tuple, in tuple order; each a text holding a decimal index.
  static inline const std::string activeLeg = "ADD_activeLeg";
  static inline const std::string activeShoulder = "ADD_activeShoulder";
  static inline const std::string activeCockpit = "ADD_activeCockpit";
  static inline const std::string activeWeapon = "ADD_activeWeapon";
  static inline const std::string activeBack = "ADD_activeBack";
  static inline const std::array<std::string, 5> activeParts = {activeLeg, activeShoulder, activeCockpit,
                                                                activeWeapon, activeBack};
  // The starter parts' garage keys: an empty text that exists from the first start.
  static inline const std::array<std::string, 5> starterParts = {"Runner", "Windsor", "Copter", "Flash", "Lunch Box"};
  // Progress.
  static inline const std::string highScore = "HighScore";    // int, the best level reached
  static inline const std::string unbankedXP = "UnbankedXP";  // int
  static inline const std::string bankedXP = "BankedXP";      // int
  static inline const std::string showRanking = "showRanking";  // int, 1 shown, 0 hidden
};

}  // namespace progression

#pragma once
// Every key of the shared match state, and the name of every stored
// preference of this device. No other file spells one.

#include <array>
#include <string>

namespace connection::keys {

// Room arrays, twelve signed 32-bit ints each, indexed by team.
inline const std::string kPlayerSize = "playerSize";
inline const std::string kBotSize = "botSize";
inline const std::string kScore = "score";
// Per-peer values, one unsigned byte each; for bots, room keys with the bot's number.
inline const std::string kTeam = "team";
inline const std::string kName = "name";
inline const std::string kHealth = "health";
inline const std::string kShield = "shield";
inline const std::string kAmmo = "ammo";
inline const std::string kBullet = "bullet";

constexpr int kSeats = 12;
constexpr int kStartLevel = 8;

// The room key of a bot's value: base word and the bot number, "health11".
inline std::string botKey(const std::string& base, int aiid) { return base + std::to_string(aiid); }

}  // namespace connection::keys

namespace connection {

// Stored preferences, by what they hold.
struct PrefsKeys {
  static inline const std::string playerName = "VRK_playerName";
  static inline const std::string networkMode = "VRK_networkMode";
  static inline const std::string gameMode = "VRK_gameMode";
  static inline const std::string serverAddress = "VRK_serverAddress";
  static inline const std::string serverPort = "VRK_serverPort";
  // The remote configuration's address, when the player sets one.
  static inline const std::string configUrl = "VRK_configUrl";
  static inline const std::string playMusic = "VRK_playMusic";
  static inline const std::string appVolume = "VRK_appVolume";
  static inline const std::string sensitivity = "Sensitivity";
  // The local player's part choice in each category, a decimal index as text.
  static inline const std::string activeLeg = "ADD_activeLeg";
  static inline const std::string activeShoulder = "ADD_activeShoulder";
  static inline const std::string activeCockpit = "ADD_activeCockpit";
  static inline const std::string activeWeapon = "ADD_activeWeapon";
  static inline const std::string activeBack = "ADD_activeBack";
  // The starter parts' garage keys: an empty text that exists from the first start.
  static inline const std::array<std::string, 5> starterParts = {"Runner", "Windsor", "Copter", "Flash", "Lunch Box"};
  // Progress: the best level reached, experience not yet banked and banked
  // towards the next unlock (ints). The catalogue entries' keys are their names.
  static inline const std::string highScore = "HighScore";
  static inline const std::string unbankedXP = "UnbankedXP";
  static inline const std::string bankedXP = "BankedXP";
  // Whether the match's ranking board is open: int 1 shown, 0 hidden.
  static inline const std::string showRanking = "showRanking";
  // int 1 once the player closed the tutorial; gone while the player has enough unlocks for online play.
  static inline const std::string tutorialSeen = "TutorialSeen";
};

// The room server a first start points at: this machine.
inline const std::string kDefaultServerAddress = "127.0.0.1";

}  // namespace connection

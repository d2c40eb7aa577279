#pragma once
// Every key of the shared match state. No other file spells one.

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

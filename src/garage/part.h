#pragma once
// Part categories and the part index tuple: five small indices, one per
// category, that are the only description of a machine's looks. Stored,
// sent and read in the order leg, shoulder, cockpit, weapon, back.

#include <array>
#include <optional>
#include <string_view>

namespace engine {
class Log;
class Prefs;
}  // namespace engine

namespace garage {

// Values as stored and sent.
enum class Part { leg = 0, shoulder = 1, cockpit = 2, weapon = 3, back = 4 };
constexpr int kPartCount = 5;
constexpr std::array<Part, kPartCount> kParts = {Part::leg, Part::shoulder, Part::cockpit, Part::weapon,
                                                 Part::back};

// The category's name as the player sees it in the garage: "leg", "shoulder", ...
std::string_view partName(Part part);

struct PartTuple {
  std::array<int, kPartCount> index{};  // zero: the first template of every list

  int& operator[](Part part) { return index[static_cast<int>(part)]; }
  int operator[](Part part) const { return index[static_cast<int>(part)]; }
  int leg() const { return index[0]; }
  int shoulder() const { return index[1]; }
  int cockpit() const { return index[2]; }
  int weapon() const { return index[3]; }
  int back() const { return index[4]; }
  friend bool operator==(const PartTuple&, const PartTuple&) = default;
};

// The stored-preference key of the local player's choice in a category
// (PrefsKeys::activeLeg ... activeBack).
const std::string& activePartKey(Part part);

// A stored choice is the decimal text of an index ("05" reads as 5); anything
// else is not an index.
std::optional<int> parsePartIndex(std::string_view text);

// The local player's five stored choices. A missing key reads as its default
// 0; so does a text that is not a decimal index, with a warning, so that a
// damaged store still gives a machine instead of stopping the unit's start.
PartTuple readStoredChoice(const engine::Prefs& prefs, engine::Log& log);

}  // namespace garage

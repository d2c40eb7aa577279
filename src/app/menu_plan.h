#pragma once
// What a headless run does on the menu besides pressing Play, as a player
// would: choose parts in the garage, prioritise upgrades, and bank the
// experience before the run ends.

#include <optional>
#include <string>
#include <vector>

#include "garage/part.h"

namespace app {

// The exit code of a run whose menu plan names a part or upgrade that does not exist.
constexpr int kRefusedExitCode = 2;

struct MenuPlan {
  bool bank = false;                      // --bank
  std::optional<garage::PartTuple> parts;  // --garage L,S,C,W,B
  std::vector<std::string> priorities;    // --prioritise "A;B;C"
  bool empty() const { return !parts && priorities.empty(); }
};

// "L,S,C,W,B": five part indices, leg to back. Nothing (and a reason) when it is not.
std::optional<garage::PartTuple> parsePartList(const std::string& text, std::string& error);
// "A;B;C": upgrade names exactly as the catalogue writes them, spaces included.
std::vector<std::string> parseUpgradeList(const std::string& text);

}  // namespace app

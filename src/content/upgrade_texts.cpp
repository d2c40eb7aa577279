/*
 * Turns an upgrade's name into the sentence shown for it. Three helpers word the families of shot
 * upgrades from a shot name and a count, and the rest are written out in full. The table is built
 * on the first lookup and only read afterwards.
 */
#include "content/upgrade_texts.h"

#include <map>

namespace content {

namespace {
// The shot is a plain noun phrase that ends the sentence, hence lower case: special("rocket", 15)
// gives "Every 15 shots your weapons fire one rocket."
std::string special(const char* shot, int charge) {
  return "Every " + std::to_string(charge) + " shots your weapons fire one " + std::string(shot) + ".";
}
// Here the shot's name stands before the word "shots": burst("Rocket", 45) gives "Every 45 shots
// your weapons fire three Rocket shots in a row."
std::string burst(const char* shot, int charge) {
  return "Every " + std::to_string(charge) + " shots your weapons fire three " + std::string(shot) + " shots in a row.";
}
std::string fan(const char* shot, int charge) {
  return "Every " + std::to_string(charge) + " shots your weapons fire a fan of three " + std::string(shot) + " shots.";
}

// std::less<> lets find compare a string_view with the keys directly, without first making a
// std::string. The table is a local static, so the returned reference stays good between calls.
const std::map<std::string, std::string, std::less<>>& descriptions() {
  // The counts and amounts are only wording. Nothing here reads them from the upgrades' rules, so
  // a changed rule needs its sentence changed by hand.
  static const std::map<std::string, std::string, std::less<>> texts = {
      {"Rocket", special("rocket", 15)},
      {"Lightning", special("lightning bolt", 17)},
      {"Red Matter", special("red matter charge", 14)},
      {"Sonic Wave", special("sonic wave", 15)},
      {"Railgun", special("railgun slug", 12)},
      {"Plasma", special("plasma ball", 14)},
      {"Thunder", special("thunder strike", 15)},
      {"Rocket x3", burst("Rocket", 45)},
      {"Lightning x3", burst("Lightning", 42)},
      {"Red Matter x3", burst("Red Matter", 47)},
      {"Sonic Wave x3", burst("Sonic Wave", 41)},
      {"Railgun x3", burst("Railgun", 40)},
      {"Plasma x3", burst("Plasma", 46)},
      {"Thunder x3", burst("Thunder", 42)},
      {"Rocket Split", fan("Rocket", 60)},
      {"Lightning Split", fan("Lightning", 62)},
      {"Red Matter Split", fan("Red Matter", 67)},
      {"Sonic Wave Split", fan("Sonic Wave", 61)},
      {"Railgun Split", fan("Railgun", 60)},
      {"Plasma Split", fan("Plasma", 66)},
      {"Thunder Split", fan("Thunder", 62)},
      {"Frenzy", "Every 45 shots your machine fires ten quick shots, a quarter second apart."},
      {"Shield", "Every 60 shots your shield is raised to 3 when it has fallen to 2 or less."},
      {"Edgy", "Below half health your machine gets back to full speed ten times faster."},
      {"Defense", "Opening fire at full health without a shield gives you a shield of 1."},
      {"Overclocked", "While you have a shield your top speed rises from 9 to 9.5."},
      {"Focus", "While you have a shield you move faster while shooting."},
      {"Self Repair", "Every 20 shots you repair 10 health."},
      {"Master Reset", "Every 120 shots every special weapon is charged at once."},
      {"Power Rerouting", "Once per match: a hit that leaves you at 1 to 3 health and no shield gives you a shield of 10."},
      {"Goblin", "Half a unit more top speed, but whoever hits you gains 1 health."},
      {"Troll", "Faster shots, but whoever hits you gains 1 health."},
      {"Ogre", "Slower, and every hit without a shield costs 1 more health; whoever hits you gains 1 health."},
      {"Timed Contract", "From the 101st hit you take without a shield, each such hit costs 101 health."},
      {"Overburden", "Your machine can hold four more upgrades."},
      {"Overloaded", "Faster shots, but your machine can hold three fewer upgrades."},
  };
  return texts;
}
}  // namespace

// The name must match a key exactly, including case and spaces: "Rocket x3" is found, "rocket x3"
// gives an empty string. The result is a copy the caller owns.
std::string upgradeDescription(std::string_view upgrade) {
  auto it = descriptions().find(upgrade);
  return it == descriptions().end() ? std::string() : it->second;
}

}  // namespace content

/*
 * Builds the sentence shown for each upgrade and finds it by the upgrade's name. The texts sit in
 * one table, filled on the first lookup and kept for the rest of the run. Weapon upgrades get
 * theirs from three sentence patterns, with the charge read from the catalogue row, so a changed
 * threshold shows up here by itself. The other texts are plain literals whose numbers must be
 * edited by hand when the rules they describe change.
 */
#include "content/upgrade_texts.h"

#include <map>

#include "progression/upgrade_catalogue.h"

namespace content {

namespace {
using enum progression::UpgradeId;
// A weapon upgrade's charge, as its catalogue row counts it.
int chargeOf(progression::UpgradeId id) { return progression::upgradeRow(id).threshold; }

// The noun ends the sentence, so callers pass it in lower case and singular: "rocket" with a
// charge of 30 gives "Every 30 shots your weapons fire one rocket."
std::string special(const char* shot, int charge) {
  return "Every " + std::to_string(charge) + " shots your weapons fire one " + std::string(shot) + ".";
}
// Here the weapon's name stands before "shots", so it is passed capitalised and without the "x3"
// of the table key.
std::string burst(const char* shot, int charge) {
  return "Every " + std::to_string(charge) + " shots your weapons fire three " + std::string(shot) + " shots in a row.";
}
std::string fan(const char* shot, int charge) {
  return "Every " + std::to_string(charge) + " shots your weapons fire a fan of three " + std::string(shot) + " shots.";
}

const std::map<std::string, std::string, std::less<>>& descriptions() {
  // A local static, so the catalogue is not read before the first description is asked for. The
  // transparent std::less<> lets find take a string_view without building a std::string.
  static const std::map<std::string, std::string, std::less<>> texts = {
      {"Rocket", special("rocket", chargeOf(Rocket))},
      {"Lightning", special("lightning bolt", chargeOf(Lightning))},
      {"Red Matter", special("red matter charge", chargeOf(RedMatter))},
      {"Sonic Wave", special("sonic wave", chargeOf(SonicWave))},
      {"Railgun", special("railgun slug", chargeOf(Railgun))},
      {"Plasma", special("plasma ball", chargeOf(Plasma))},
      {"Thunder", special("thunder strike", chargeOf(Thunder))},
      {"Rocket x3", burst("Rocket", chargeOf(RocketX3))},
      {"Lightning x3", burst("Lightning", chargeOf(LightningX3))},
      {"Red Matter x3", burst("Red Matter", chargeOf(RedMatterX3))},
      {"Sonic Wave x3", burst("Sonic Wave", chargeOf(SonicWaveX3))},
      {"Railgun x3", burst("Railgun", chargeOf(RailgunX3))},
      {"Plasma x3", burst("Plasma", chargeOf(PlasmaX3))},
      {"Thunder x3", burst("Thunder", chargeOf(ThunderX3))},
      {"Rocket Split", fan("Rocket", chargeOf(RocketSplit))},
      {"Lightning Split", fan("Lightning", chargeOf(LightningSplit))},
      {"Red Matter Split", fan("Red Matter", chargeOf(RedMatterSplit))},
      {"Sonic Wave Split", fan("Sonic Wave", chargeOf(SonicWaveSplit))},
      {"Railgun Split", fan("Railgun", chargeOf(RailgunSplit))},
      {"Plasma Split", fan("Plasma", chargeOf(PlasmaSplit))},
      {"Thunder Split", fan("Thunder", chargeOf(ThunderSplit))},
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

// The name must match a key exactly, case and spaces included: "Rocket x3" is found, "rocket x3"
// gives an empty string. Both calls to descriptions() return the same map, which is what makes
// comparing the iterator with end() valid.
std::string upgradeDescription(std::string_view upgrade) {
  auto it = descriptions().find(upgrade);
  return it == descriptions().end() ? std::string() : it->second;
}

}  // namespace content

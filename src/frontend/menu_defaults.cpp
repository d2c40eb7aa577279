/*
 * Fills the preference store with starting values and reads the music switch back from it. Every
 * default is guarded by a check that its key is absent, so running the pass again leaves stored
 * values alone. The catalogue decides which upgrades are written as unlocked. Reading the switch
 * doesn't depend on that pass, because a missing key also reads as on.
 */
#include "frontend/menu_defaults.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "connection/keys.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "garage/part.h"
#include "progression/upgrade_catalogue.h"
#include "progression/upgrade_manager.h"

namespace frontend {

namespace {
using connection::PrefsKeys;
using progression::upgradeManager;

constexpr int kFirstNameNumber = 1;
constexpr int kLastNameNumber = 9998;
constexpr const char* kMusicOn = "true";
constexpr float kFullVolume = 1;
constexpr const char* kFirstPart = "0";

// The type held by the value picks the setter, so a caller's 0 is stored as an int and its 1.0f as
// a float.
void setIfMissing(engine::Prefs& prefs, const std::string& key, const engine::Prefs::Value& value) {
  if (prefs.hasKey(key)) return;
  if (const int* i = std::get_if<int>(&value)) prefs.setInt(key, *i);
  else if (const float* f = std::get_if<float>(&value)) prefs.setFloat(key, *f);
  else prefs.setString(key, std::get<std::string>(value));
}

std::string lowerTrimmed(const std::string& text) {
  auto first = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
  auto last = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
  // For text that is all spaces, first is the end and last the beginning; the check then gives an
  // empty string instead of a reversed range. " True " becomes "true".
  std::string out(first, first < last ? last : first);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

std::string formatPlayerName(int number) {
  // Fits any int: "User", at most 11 characters for the number and the closing zero make 16.
  char name[16];
  std::snprintf(name, sizeof name, "User%04d", number);
  return name;
}

std::string freshPlayerName(engine::Random& random) {
  // The upper bound is exclusive, so the + 1 keeps 9998 within reach.
  return formatPlayerName(random.range(kFirstNameNumber, kLastNameNumber + 1));
}

void writeMissingDefaults(engine::Prefs& prefs, engine::Random& random,
                          const progression::UpgradeCatalogue& catalogue) {
  // Checked here rather than through setIfMissing, whose argument would draw a random number even
  // when a name exists.
  if (!prefs.hasKey(PrefsKeys::playerName)) prefs.setString(PrefsKeys::playerName, freshPlayerName(random));
  setIfMissing(prefs, PrefsKeys::networkMode, 0);
  setIfMissing(prefs, PrefsKeys::gameMode, 0);
  setIfMissing(prefs, PrefsKeys::serverAddress, connection::kDefaultServerAddress);
  setIfMissing(prefs, PrefsKeys::playMusic, std::string(kMusicOn));
  setIfMissing(prefs, PrefsKeys::appVolume, kFullVolume);
  for (garage::Part part : garage::kParts) setIfMissing(prefs, garage::activePartKey(part), std::string(kFirstPart));
  for (const std::string& key : PrefsKeys::starterParts) setIfMissing(prefs, key, std::string());
  // The weapon upgrades every player holds, so a match's draw pools are never empty.
  for (const progression::UpgradeRow& row : catalogue.rows())
    if (row.pool == progression::UpgradePool::Starter)
      setIfMissing(prefs, std::string(row.name), upgradeManager::kUnlocked);
}

bool readMusicSwitch(const engine::Prefs& prefs, engine::Log& log) {
  const std::string stored = prefs.getString(PrefsKeys::playMusic, kMusicOn);
  const std::string word = lowerTrimmed(stored);
  if (word == "true") return true;
  if (word == "false") return false;
  log.warning("Stored " + PrefsKeys::playMusic + " is not true or false: \"" + stored + "\"; music stays on");
  return true;
}

}  // namespace frontend

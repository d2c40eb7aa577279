/*
 * Draws one entry of the name list, writes that name and its five part numbers into the device's
 * preferences, and only then calls Play; with an empty list the stored identity stays and Play is
 * still called.
 */
#include "bots/bot_server.h"

#include "connection/keys.h"
#include "frontend/ui_main.h"

namespace bots {

namespace {
// Same order as the parts of a botProfile, since storeIdentity pairs the two by index.
const std::string* const kPartKeys[] = {
    &connection::PrefsKeys::activeLeg, &connection::PrefsKeys::activeShoulder, &connection::PrefsKeys::activeCockpit,
    &connection::PrefsKeys::activeWeapon, &connection::PrefsKeys::activeBack};
}  // namespace

void BotServer::onStart() {
  if (!listofIGN.empty())
    storeIdentity(static_cast<size_t>(world().random().range(0, static_cast<int>(listofIGN.size()))));
  if (uiMain) uiMain->Play(false);
}

// A name without a usable machine plays with the first part of every list.
void BotServer::storeIdentity(size_t pick) {
  engine::Prefs& prefs = world().prefs();
  prefs.setString(connection::PrefsKeys::playerName, listofIGN[pick]);
  for (const std::string* key : kPartKeys) prefs.setString(*key, "0");
  // A list of four or six parts is skipped whole, leaving the zeros.
  if (pick >= skin.size() || skin[pick].parts.size() != kPartsPerMachine) return;
  for (size_t i = 0; i < kPartsPerMachine; ++i) prefs.setString(*kPartKeys[i], std::to_string(skin[pick].parts[i]));
}

}  // namespace bots

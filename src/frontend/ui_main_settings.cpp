// The menu's settings: the panel's values, music and volume applied as they
// change, and what closing the panel stores.
#include <algorithm>
#include <cmath>

#include "audio/audio_system.h"
#include "connection/keys.h"
#include "engine/app_identity.h"
#include "frontend/audio_manager.h"
#include "frontend/menu_defaults.h"
#include "frontend/ui_main.h"
#include "services/platform_services.h"

namespace frontend {

using connection::PrefsKeys;

namespace {
constexpr const char* kOnText = "True";
constexpr const char* kOffText = "False";

// A stored value outside the slider's span (set by hand, or by a build with
// another span) widens the span rather than being clamped, so the slider
// shows it and closing the panel stores it back unchanged.
void showStored(engine::Slider& slider, float stored) {
  if (std::isfinite(stored)) {
    slider.minValue = std::min(slider.minValue, stored);
    slider.maxValue = std::max(slider.maxValue, stored);
  }
  slider.setValue(stored);
}
}  // namespace

void UIMain::fillSettings() {
  const engine::Prefs& prefs = world().prefs();
  if (nameField) nameField->setText(prefs.getString(PrefsKeys::playerName));
  if (musicToggle) musicToggle->setIsOn(readMusicSwitch(prefs, world().log()));
  if (volumeSlider) volumeSlider->setValue(prefs.getFloat(PrefsKeys::appVolume, 1.0f));
  if (Sensitivity) showStored(*Sensitivity, prefs.getFloat(PrefsKeys::sensitivity, kDefaultSensitivity));
}

// Saved at once, because closing the settings panel does not write the game mode.
void UIMain::OnGameModeChanged(int value) {
  world().prefs().setInt(PrefsKeys::gameMode, value);
  world().prefs().save(&world().log());
}

void UIMain::OnMusicChanged(bool) {
  AudioManager* audio = AudioManager::GetInstance();
  // Without a music toggle the condition is false, so the source is switched off instead of
  // keeping its state.
  if (audio && audio->musicSource) audio->musicSource->setEnabled(musicToggle && musicToggle->isOn());
  AudioManager::PlayMusic(0);  // the menu's track
}

// Applied at once and stored only when the panel closes.
void UIMain::OnVolumeChanged(float value) {
  if (volumeSlider) volumeSlider->setValue(value);
  world().system<audio::AudioSystem>().server().setMasterVolume(value);
}

void UIMain::CloseSettings() {
  engine::Prefs& prefs = world().prefs();
  if (nameField && nameField->text().empty()) nameField->setText(freshPlayerName(world().identityRandom()));
  if (nameField) prefs.setString(PrefsKeys::playerName, nameField->text());
  if (musicToggle) prefs.setString(PrefsKeys::playMusic, musicToggle->isOn() ? kOnText : kOffText);
  if (volumeSlider) prefs.setFloat(PrefsKeys::appVolume, volumeSlider->value());
  if (Sensitivity) prefs.setFloat(PrefsKeys::sensitivity, Sensitivity->value());
  prefs.save(&world().log());
}

void UIMain::RateApp() {
  const std::string link = world().statics<engine::AppIdentity>().storePage();
  if (link.empty() || link.ends_with(kUnfilledIdentifier)) {
    world().log().warning(kUnfilledLinkWarning);
    return;
  }
  services::platform().urls().open(link);
}

}  // namespace frontend

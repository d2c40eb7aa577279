// The settings panel: what it applies at once and what closing it stores.
#include <regex>

#include "engine/app_identity.h"
#include "services/platform_services.h"
#include "services/recording_services.h"
#include "menu_fixture.h"

namespace {
class Settings : public menu_test::Menu {
 protected:
  // The frame after the click lets the panel come up before a test works its controls.
  void openSettings() {
    ASSERT_TRUE(links().settings->click());
    world.step(menu_test::kFrame);
  }
  // No frame runs after the click, so a test that reads the file next also checks that closing
  // stores within the click itself.
  void closeSettings() { ASSERT_TRUE(menu().closeSettingsButton->click()); }
  float listenerVolume() { return audio().masterVolume(); }
};

// The keys whose values differ between two stores.
std::set<std::string> changedKeys(const engine::Prefs& a, const engine::Prefs& b) {
  // The first pass finds keys that b lacks or holds differently, the second those that only b has.
  // With a = {x:1, y:2} and b = {y:3, z:4}, the first gives x and y, the second z. A value of
  // another type counts as different too.
  std::set<std::string> keys;
  for (const auto& [key, value] : a.values())
    if (!b.values().count(key) || b.values().at(key) != value) keys.insert(key);
  for (const auto& [key, value] : b.values())
    if (!a.values().count(key)) keys.insert(key);
  return keys;
}
}  // namespace

TEST_F(Settings, ClosingThePanelStoresExactlyNameMusicVolumeAndSensitivity) {
  startMenu();
  // Read after the start, so that the defaults the menu has just stored do not count as changes.
  const engine::Prefs before = stored();
  openSettings();
  // Each control is moved away from what a first start shows, or its key would not appear among
  // the changes. Sensitivity has no stored value until now, so it counts as an added key.
  menu().nameField->setText("Rex");
  menu().musicToggle->click();
  menu().volumeSlider->setValue(0.4f);
  menu().Sensitivity->setValue(0.6f);
  closeSettings();
  const engine::Prefs after = stored();
  EXPECT_EQ(changedKeys(before, after),
            (std::set<std::string>{"VRK_playerName", "VRK_playMusic", "VRK_appVolume", "Sensitivity"}));
  EXPECT_EQ(after.getString("VRK_playerName"), "Rex");
  EXPECT_EQ(after.getString("VRK_playMusic"), "False");
  EXPECT_FLOAT_EQ(after.getFloat("VRK_appVolume"), 0.4f);
  EXPECT_FLOAT_EQ(after.getFloat("Sensitivity"), 0.6f);
  EXPECT_FALSE(menu().nameField->isLive()) << "the panel closed";
}

// A sensitivity stored outside the slider's usual span (an older build's, or
// one set by hand) is shown as it is, and closing the panel keeps it unless
// the player moves the slider.
TEST_F(Settings, AStoredSensitivityIsShownAsItIsAndKeptUnlessThePlayerMovesIt) {
  for (float storedValue : {0.01f, 0.6f, 2.5f}) {
    world.prefs().setFloat("Sensitivity", storedValue);
    // The slider takes its value from the store when the menu starts, so each value needs a start
    // of its own.
    startMenu();
    EXPECT_FLOAT_EQ(menu().Sensitivity->value(), storedValue);
    openSettings();
    closeSettings();
    EXPECT_FLOAT_EQ(stored().getFloat("Sensitivity"), storedValue);
  }
  openSettings();
  menu().Sensitivity->setValue(0.3f);
  closeSettings();
  EXPECT_FLOAT_EQ(stored().getFloat("Sensitivity"), 0.3f) << "what the player chose is stored";
}

TEST_F(Settings, AnEmptyNameIsReplacedByAFreshUserName) {
  world.prefs().setString("VRK_playerName", "Rex");
  startMenu();
  openSettings();
  menu().nameField->setText("");
  closeSettings();
  // The replacement is random, so only its form can be checked; the field and the file must still
  // agree on the same name.
  const std::string name = menu().nameField->text();
  EXPECT_TRUE(std::regex_match(name, std::regex("User[0-9]{4}"))) << name;
  EXPECT_EQ(stored().getString("VRK_playerName"), name);
}

// The toggle and the slider act as they move; only closing the panel stores them.
TEST_F(Settings, MusicAndVolumeApplyAtOnce) {
  startMenu();
  EXPECT_TRUE(music().enabled());
  EXPECT_EQ(musicHeard(), "music_menu");
  openSettings();
  menu().musicToggle->click();
  EXPECT_FALSE(music().enabled());
  EXPECT_EQ(musicHeard(), "");
  menu().musicToggle->click();
  EXPECT_EQ(musicHeard(), "music_menu");
  menu().volumeSlider->setValue(0.25f);
  EXPECT_FLOAT_EQ(listenerVolume(), 0.25f);
  // The panel is still open, so the file holds the defaults of the first start although the volume
  // heard is already 0.25.
  EXPECT_EQ(stored().getString("VRK_playMusic"), "true");
  EXPECT_FLOAT_EQ(stored().getFloat("VRK_appVolume"), 1.0f);
}

TEST_F(Settings, MusicSwitchedOffStaysOffAtTheNextStartAndTheVolumeApplies) {
  startMenu();
  openSettings();
  menu().musicToggle->click();
  menu().volumeSlider->setValue(0.3f);
  closeSettings();
  EXPECT_EQ(stored().getString("VRK_playMusic"), "False");
  // The audio server outlives the menu scene and would still be at 0.3. Setting it to 1 makes sure
  // that the value checked below was applied by the new start.
  audio().setMasterVolume(1);
  startMenu();
  EXPECT_FALSE(music().enabled());
  EXPECT_EQ(musicHeard(), "");
  EXPECT_EQ(audio().clipName(music().clip), "music_menu") << "the track is set, silent";
  EXPECT_FLOAT_EQ(listenerVolume(), 0.3f);
}

TEST_F(Settings, TheGameModeSelectorStoresItsValue) {
  startMenu();
  // The value is stored by this call alone; the settings panel is never opened or closed.
  menu().OnGameModeChanged(1);
  EXPECT_EQ(stored().getInt("VRK_gameMode", -1), 1);
}

TEST_F(Settings, RatingOpensTheStorePage) {
  auto recorder = std::make_unique<services::RecordingUrlOpener>();
  // Taken before the move, which leaves recorder empty. The pointer is good for as long as the
  // installed opener lives.
  auto* opened = recorder.get();
  world.system<services::PlatformServices>().install(std::unique_ptr<services::UrlOpener>(std::move(recorder)));
  startMenu();
  ASSERT_TRUE(links().rate->click());
  EXPECT_EQ(opened->opened, std::vector<std::string>{world.statics<engine::AppIdentity>().storePage()});
  // The menu is not started again, so the identity must be read at the click, not at the start.
  world.statics<engine::AppIdentity>().applicationId = "com.example.XXXXXX";
  links().rate->click();
  EXPECT_EQ(opened->opened.size(), 1u) << "a placeholder link opens nothing";
  EXPECT_TRUE(world.log().contains(engine::LogLevel::Warning, "UIMain: You didn't replace your app links!"));
  world.statics<engine::AppIdentity>() = {"", ""};
  links().rate->click();
  EXPECT_EQ(opened->opened.size(), 1u);
  // One warning for the placeholder and one for the empty identity; the first click, which opened
  // the page, added none.
  EXPECT_EQ(world.log().count(engine::LogLevel::Warning), 2u);
}

#include "content/scenes.h"

#include "audio/audio_listener.h"
#include "audio/sound_player.h"
#include "connection/game_manager.h"
#include "connection/network_manager.h"
#include "content/arena.h"
#include "content/match_display.h"
#include "content/parts.h"
#include "content/pickups.h"
#include "content/projectiles.h"
#include "content/scene_props.h"
#include "content/shell.h"
#include "content/units.h"
#include "content/version_gate.h"
#include "engine/camera.h"
#include "engine/widgets.h"
#include "frontend/audio_manager.h"
#include "frontend/follow_target.h"
#include "frontend/ui_game.h"
#include "frontend/ui_joystick.h"
#include "frontend/ui_main.h"
#include "pickups/pool.h"
#include "pickups/pool_manager.h"

namespace content {

namespace {
engine::Button& button(engine::World& world, engine::Transform& parent, const std::string& name,
                       const std::string& label) {
  auto& b = world.createObject(name, &parent).addComponent<engine::Button>();
  b.label = label;
  return b;
}

engine::SceneObject& window(engine::World& world, engine::Transform& parent, const std::string& name) {
  engine::SceneObject& w = world.createObject(name, &parent);
  w.setActive(false);
  return w;
}

void buildConnection(engine::World& world) {
  auto& manager = world.createObject("NetworkManager").addComponent<connection::NetworkManagerCustom>();
  manager.playerTemplate = kPlayerTemplate;
  manager.AiTemplates = botTemplateNames();
  manager.AiNames = botNames();
}

const std::string kOneShotSound = "One Shot Sound";

engine::SceneObject& mainCamera(engine::World& world) {
  engine::SceneObject& camera = world.createObject("Main Camera");
  camera.addComponent<engine::Camera>().isMain = true;
  world.createObject("Listener", &camera.transform()).addComponent<audio::AudioListener>();
  return camera;
}

audio::SoundPlayer& soundPlayer(engine::World& world, engine::SceneObject& parent, const std::string& name) {
  auto& player = world.createObject(name, &parent.transform()).addComponent<audio::SoundPlayer>();
  player.positional = false;
  return player;
}

// Comes with the menu and stays for the program's life.
void buildAudio(engine::World& world) {
  engine::SceneObject& holder = world.createObject("AudioManager");
  auto& manager = holder.addComponent<frontend::AudioManager>();
  audio::SoundPlayer& music = soundPlayer(world, holder, "Music");
  music.loop = true;
  music.volume = 0.5f;
  manager.musicSource = engine::Ref<audio::SoundPlayer>(music);
  manager.audioSource = engine::Ref<audio::SoundPlayer>(soundPlayer(world, holder, "Flat Sounds"));
  manager.oneShotTemplate = engine::Ref<engine::SceneObject>(world.templateObject(kOneShotSound));
  manager.musicClips = {{"music_menu"}, {"music_match"}};
}

void registerSoundTemplates(engine::World& world) {
  // Heard at full volume within a few units, fading to a fifth across the arena.
  world.registerTemplate(kOneShotSound, [](engine::SceneObject& root) {
    auto& player = root.addComponent<audio::SoundPlayer>();
    player.nearDistance = 5;
    player.farDistance = 60;
  });
}

// Emitters made when the match starts, enough for a busy fight's overlapping sounds.
void buildSoundPool(engine::World& world) {
  constexpr int kEmitterPreload = 32;
  auto& pool = world.createObject("Pool " + kOneShotSound).addComponent<pickups::Pool>();
  pool.template_ = engine::Ref<engine::SceneObject>(world.templateObject(kOneShotSound));
  pool.preLoad = kEmitterPreload;
}

void buildMenu(engine::World& world) {
  mainCamera(world);
  buildAudio(world);
  world.createObject("PoolManager").addComponent<pickups::PoolManager>();
  buildConnection(world);
  engine::SceneObject& canvas = world.createObject("Canvas");
  auto& menu = canvas.addComponent<frontend::UIMain>();
  menu.playButton = engine::Ref<engine::Button>(button(world, canvas.transform(), "Play", "PLAY"));
  engine::SceneObject& tutorial = window(world, canvas.transform(), "Tutorial");
  menu.tutorial = engine::Ref<engine::SceneObject>(tutorial);
  menu.tutorialContinueButton = engine::Ref<engine::Button>(button(world, tutorial.transform(), "Continue", "GOT IT"));
  menu.loadingWindow = engine::Ref<engine::SceneObject>(window(world, canvas.transform(), "Loading"));
  menu.errorWindow = engine::Ref<engine::SceneObject>(window(world, canvas.transform(), "Connection Error"));
  buildVersionGate(world, canvas.transform(), &menu.playButton->sceneObject());
  buildShell(world, canvas.transform());
  buildHangar(world);
}

void buildMatch(engine::World& world) {
  engine::SceneObject& camera = mainCamera(world);
  auto& follow = camera.addComponent<frontend::FollowTarget>();
  world.createObject("PoolManager").addComponent<pickups::PoolManager>();
  buildArena(world);
  setProjectileCollisions(world);
  buildProjectilePools(world);
  buildSoundPool(world);
  std::vector<engine::Transform*> spawns = buildSpawnPoints(world);
  auto& gm = world.createObject("GameManager").addComponent<connection::GameManager>();
  for (engine::Transform* spawn : spawns) gm.teams.push_back({"", engine::Ref<engine::SceneObject>(spawn->sceneObject())});
  gm.ui = engine::Ref<frontend::UIGame>(buildMatchDisplay(world, follow));
  buildPickupSpawners(world);
  buildOrbPools(world);
  buildArenaProps(world);
}
}  // namespace

void registerContent(engine::World& world) {
  registerPartTemplates(world);
  registerSoundTemplates(world);
  registerProjectileTemplates(world);
  registerUnitTemplates(world);
  registerPickupTemplates(world);
  world.registerScene(kMenuScene, "Menu", buildMenu);
  world.registerScene(kMatchScene, "Match", buildMatch);
}

}  // namespace content

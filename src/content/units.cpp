#include "content/units.h"

#include "bots/bot_override.h"
#include "combat/player.h"
#include "combat/shooting.h"
#include "connection/keys.h"
#include "connection/unit_seat.h"
#include "content/arena.h"
#include "content/parts.h"
#include "content/pickups.h"
#include "content/projectiles.h"
#include "engine/particles.h"
#include "engine/shape.h"
#include "engine/widgets.h"
#include "frontend/ui_billboard.h"
#include "garage/torvane_builder.h"
#include "navigation/nav_agent.h"
#include "net/net_view.h"
#include "physics/collider.h"
#include "physics/layers.h"
#include "physics/rigidbody.h"
#include "scene/pool_particle.h"

namespace content {

namespace {
constexpr float kUnitMass = 5.0f;
constexpr float kUnitRadius = 0.6f;
constexpr float kUnitHeight = 2.0f;
constexpr float kLabelHeight = 3.2f;
// A bot this close to where it was heading has arrived and picks the next place.
constexpr float kBotArrival = 1.5f;
const char* const kWreckBlast = "Wreck Blast";  // where a machine is destroyed
const char* const kWreckClip = "explosion";

void registerWreckBlast(engine::World& world) {
  world.registerTemplate(kWreckBlast, [](engine::SceneObject& root) {
    auto& particles = root.addComponent<engine::ParticleSystem>();
    particles.main.duration = 1.2f;
    particles.main.startColor = {1, 0.35f, 0.05f, 1};
    particles.main.startSize = 1.4f;
    root.addComponent<scene::PoolParticle>();
  });
}

// A destroyed machine scatters orbs worth its level and goes up in flames.
void fillDeathEffects(engine::World& world, combat::Player& player) {
  for (int tier = 0; tier < kOrbTiers; ++tier)
    player.powerupDrops.emplace_back(world.templateObject(orbTemplate(tier)));
  player.explosionFX = engine::Ref<engine::SceneObject>(world.templateObject(kWreckBlast));
  player.explosionClip = {kWreckClip};
}

const engine::Rect kLabelRect{0, 0, 240, 44};
const engine::Rect kBarRect{0, 0, 60, 6};
constexpr glm::vec4 kShieldTint{0.6f, 0.75f, 2.4f, 1};  // the bar's green turned blue
// The shield bar shows raw points, full at the 10 a machine starts with; a
// power-up's higher amount still reads full. Health arrives as a fraction.
constexpr float kFullShieldBar = 10;

engine::Slider& bar(engine::World& world, engine::SceneObject& overhead, const std::string& name, float y) {
  engine::SceneObject& o = world.createObject(name, &overhead.transform());
  o.setLayer(kOverheadLayer);
  o.transform().setLocalPosition({0, y, 0});
  auto& slider = o.addComponent<engine::Slider>();
  slider.rect = kBarRect;
  slider.inWorld = true;
  slider.receivesPointer = false;  // shows health; no player drags it
  return slider;
}

// What a human's and a bot's machine share: body, collider, view, assembly, bars and label.
combat::Player& buildUnit(engine::World& world, engine::SceneObject& root) {
  root.setLayer(physics::kPlayerLayer);
  root.addComponent<net::NetView>().syncTransform = true;  // other peers see the body move
  root.addComponent<connection::UnitSeat>();  // a human's, until the bot template seats a bot
  auto& body = root.addComponent<physics::Rigidbody>();
  body.setMass(kUnitMass);
  body.setFreezeRotation(true);  // the unit turns by code, never by contacts
  auto& capsule = root.addComponent<physics::CapsuleCollider>();
  capsule.radius = kUnitRadius;
  capsule.height = kUnitHeight;
  capsule.center = {0, kUnitHeight / 2, 0};
  fillPartLists(world, root.addComponent<garage::TorvaneBuilder>());
  auto& player = root.addComponent<combat::Player>();
  root.addComponent<combat::Shooting>().bullets = unitBullets(world);
  // Name and bars float above the machine, turned to the camera as one.
  engine::SceneObject& overhead = world.createObject("Overhead", &root.transform());
  overhead.transform().setLocalPosition({0, kLabelHeight, 0});
  overhead.addComponent<frontend::UIBillboard>();
  engine::SceneObject& labelObject = world.createObject("Label", &overhead.transform());
  labelObject.setLayer(kOverheadLayer);
  auto& label = labelObject.addComponent<engine::Text>();
  label.rect = kLabelRect;
  label.inWorld = true;
  player.display.label = engine::Ref<engine::Text>(label);
  player.display.healthSlider = engine::Ref<engine::Slider>(bar(world, overhead, "Health Bar", -0.3f));
  auto& shieldBar = bar(world, overhead, "Shield Bar", -0.45f);
  shieldBar.tint = kShieldTint;
  shieldBar.maxValue = kFullShieldBar;
  player.display.shieldSlider = engine::Ref<engine::Slider>(shieldBar);
  engine::SceneObject& shield = world.createObject("Shield", &root.transform());
  shield.addComponent<engine::Shape>(engine::Shape::Primitive::Sphere, glm::vec3(3.2f), glm::vec4(0.3f, 0.7f, 1, 0.25f));
  shield.setActive(false);
  player.display.shieldFrefab = engine::Ref<engine::SceneObject>(shield);
  fillDeathEffects(world, player);
  return player;
}
}  // namespace

std::vector<std::string> botTemplateNames() {
  std::vector<std::string> names;
  for (int i = 0; i < connection::keys::kSeats; ++i) names.push_back("Bot" + std::to_string(i));
  return names;
}

std::vector<connection::AINames> botNames() {
  static const char* kNames[connection::keys::kSeats][3] = {
      {"Rex", "Brick", "Anvil"},   {"Vex", "Spark", "Cinder"}, {"Mako", "Rivet", "Bolt"},
      {"Onyx", "Forge", "Tarn"},   {"Juno", "Piston", "Ash"},  {"Kite", "Gauge", "Drift"},
      {"Nova", "Clamp", "Ridge"},  {"Echo", "Torque", "Flint"}, {"Zed", "Rotor", "Basalt"},
      {"Lynx", "Socket", "Quill"}, {"Orca", "Valve", "Slate"}, {"Pike", "Ratchet", "Ember"}};
  std::vector<connection::AINames> out;
  for (auto& row : kNames) out.push_back({{row[0], row[1], row[2]}});
  return out;
}

void registerUnitTemplates(engine::World& world) {
  registerWreckBlast(world);
  world.registerTemplate(kPlayerTemplate, [&world](engine::SceneObject& root) { buildUnit(world, root); });
  auto names = botTemplateNames();
  for (int i = 0; i < connection::keys::kSeats; ++i) {
    world.registerTemplate(names[static_cast<size_t>(i)], [&world, i](engine::SceneObject& root) {
      buildUnit(world, root);
      root.component<connection::UnitSeat>()->seatBot(i);
      root.addComponent<bots::BotOverride>();
      // Off until the owner's brain switches it on, so other peers leave the unit to its stream.
      auto& agent = root.addComponent<navigation::NavAgent>();
      agent.radius = kUnitRadius;
      agent.stoppingDistance = kBotArrival;
      agent.setEnabled(false);
    });
  }
}

}  // namespace content

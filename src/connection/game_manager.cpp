#include "connection/game_manager.h"

#include "connection/net_access.h"
#include "connection/room_door.h"
#include "connection/player_extensions.h"
#include "net/net_view.h"
#include "connection/network_manager.h"
#include "connection/room_extensions.h"
#include "physics/collider.h"

namespace connection {

namespace {
constexpr int kSpawnDraws = 10;
}

GameManager* GameManager::GetInstance() { return engine::World::currentOrDie().statics<Statics>().instance.get(); }

void GameManager::onWake() { world().statics<Statics>().instance = engine::Ref<GameManager>(this); }

bool GameManager::isMaster() { return localPeerIsMaster(); }

// The seating watch: a peer still without a unit after a while takes the master role and seats itself.
void GameManager::onStart() {
  // Owned by the manager of this scene, so the watch ends with the match.
  if (auto* manager = NetworkManagerCustom::GetInstance()) startRoutine(manager->AddPlayer(localPeer()));
}

void GameManager::AddScore(ScoreType scoreType, int teamIndex) {
  int points = 0;
  if (scoreType == ScoreType::Kill && (gameMode == GameMode::TDM || gameMode == GameMode::CTF)) points = 1;
  if (scoreType == ScoreType::Capture && gameMode == GameMode::CTF) points = 10;
  if (points != 0) RoomExtensions::AddScore(room(), teamIndex, points);
}

void GameManager::updateRank() { rankingStale.raise(); }

void GameManager::DisplayDeath() {
  if (!localPlayer) return;
  localUnitDied.raise();
  startRoutine(SpawnRoutine());
}

// Run here, not on the unit: the dead unit is switched off and runs nothing.
engine::Routine GameManager::SpawnRoutine() {
  double target = world().time().timeExact() + respawnTime;
  while (target - world().time().timeExact() > 1e-9) co_await engine::NextFrame();
  if (localPlayer) respawnTimeUp.raise();
}

// A spawn volume gives a random point at the volume's own height. Only x and z
// are drawn, so a volume whose vertical extent misses its own height fails
// every draw; the tenth is used anyway.
glm::vec3 GameManager::GetSpawnPosition(int teamIndex) {
  // Team numbers come from shared state; one outside the seats spawns at the origin.
  if (teamIndex < 0 || teamIndex >= static_cast<int>(teams.size())) return glm::vec3(0);
  engine::SceneObject* spawn = teams[static_cast<size_t>(teamIndex)].spawn.get();
  if (!spawn) return glm::vec3(0);
  glm::vec3 p = spawn->transform().position();
  auto* volume = spawn->component<physics::BoxCollider>();
  if (!volume) return p;
  physics::Bounds b = volume->bounds();
  engine::Random& random = world().random();
  glm::vec3 draw = p;
  for (int i = 0; i < kSpawnDraws; ++i) {
    float x = random.range(b.min.x, b.max.x);
    float z = random.range(b.min.z, b.max.z);
    draw = {x, p.y, z};
    if (b.contains(draw)) return draw;
  }
  return draw;
}

}  // namespace connection

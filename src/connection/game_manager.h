#pragma once
// The match scene's manager: the seats with their spawn points, the match
// settings, the local human's unit, and the timing of a dead human's exit.

#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/world.h"

namespace combat {
class Player;
}
namespace frontend {
class UIGame;
}
namespace progression {
class Ranking;
}

namespace connection {

enum class ScoreType { Kill = 0, Capture = 1 };
enum class GameMode { TDM = 0, CTF = 1 };

// One seat. `name` is the display name of its current occupant ("" when empty).
struct Team {
  std::string name;
  engine::Ref<engine::SceneObject> spawn;
};

class GameManager : public engine::Behaviour {
 public:
  struct Statics {
    engine::Ref<GameManager> instance;
  };
  static GameManager* GetInstance();
  static bool isMaster();

  // Slots the layers above fill and read: the manager keeps them for the
  // match but never calls into them; it raises its news below instead.
  engine::Ref<combat::Player> localPlayer;
  engine::Ref<frontend::UIGame> ui;
  engine::Ref<progression::Ranking> ranking;
  GameMode gameMode = GameMode::TDM;
  std::vector<Team> teams;
  int maxScore = 30;
  int respawnTime = 5;
  bool friendlyFire = false;

  // A point in the seat's spawn volume, or the spawn point itself when it has none.
  glm::vec3 GetSpawnPosition(int teamIndex);
  void AddScore(ScoreType scoreType, int teamIndex);
  // The board's names or levels may have changed: raises rankingStale.
  void updateRank();
  // The local human's unit died: raises localUnitDied (the killer is named
  // there), then respawnTimeUp once respawnTime has passed.
  void DisplayDeath();
  engine::Routine SpawnRoutine();

  engine::Event<> rankingStale;
  engine::Event<> localUnitDied;
  engine::Event<> respawnTimeUp;
  // Keeps a watcher's subscription for as long as the manager lives.
  void keep(engine::Subscription subscription) { watchers_.push_back(std::move(subscription)); }

  void onWake() override;
  void onStart() override;

 private:
  std::vector<engine::Subscription> watchers_;
};

}  // namespace connection

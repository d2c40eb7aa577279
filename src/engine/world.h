#pragma once
// One world per peer: its objects, clock, random source, stored preferences,
// log, systems (physics, navigation, network, ...) and every singleton or
// static field of the game classes. World::current() names the world being
// stepped, so static-looking accessors resolve to the right peer.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/event.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "engine/type_number.h"

namespace engine {

// A platform service that the world steps at fixed points of the frame.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual void fixedStep(double /*dt*/) {}  // after the behaviours' physics step
  virtual void beforeFrame() {}             // network delivery, input
  virtual void afterUpdate() {}             // after the per-frame behaviours (agents)
  virtual void afterFrame() {}              // rendering
};

using TemplateBuilder = std::function<void(SceneObject& root)>;
using SceneBuilder = std::function<void(World& world)>;

class World {
 public:
  explicit World(uint64_t seed = 1);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world being stepped on this thread (or entered with a Scope).
  static World* current();
  static World& currentOrDie();
  class Scope {
   public:
    explicit Scope(World& world);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    World* previous_;
  };

  Time& time() { return time_; }
  Random& random() { return random_; }
  // Draws for what must differ from one device to the next whatever the seed
  // (a new player's name): from the system's entropy, unless the run asks
  // for them from the seed (headless runs and tests), so that a seed still
  // gives the same run.
  Random& identityRandom() { return identityFromSeed_ ? random_ : identity_; }
  void drawIdentityFromSeed(bool fromSeed) { identityFromSeed_ = fromSeed; }
  Log& log() { return log_; }
  Prefs& prefs() { return prefs_; }
  void setPrefs(Prefs prefs) { prefs_ = std::move(prefs); }
  // The peer's name in logs and traces ("" until a game sets it).
  std::string label;

  // ---- objects ----
  SceneObject& createObject(std::string name = "object", Transform* parent = nullptr);
  // Queued to the end of the frame (or after delay seconds of game time).
  void destroy(SceneObject& object, float delay = 0);
  void destroy(Component& component);
  // At once; for scene loads and world shutdown.
  void destroyNow(SceneObject& object);
  void keepAcrossLoads(SceneObject& object);

  // ---- templates ----
  void registerTemplate(std::string name, TemplateBuilder builder);
  bool hasTemplate(std::string_view name) const;
  // The template's own object, built once and kept outside every scene; null if unknown.
  SceneObject* templateObject(std::string_view name);
  // A fresh copy named "<template>(Clone)". Objects made in code copy only their name and layer.
  SceneObject& instantiate(const SceneObject& original, glm::vec3 position, glm::quat rotation,
                          Transform* parent = nullptr);
  SceneObject* instantiate(std::string_view templateName, glm::vec3 position, glm::quat rotation);

  // ---- scenes ----
  void registerScene(int buildIndex, std::string name, SceneBuilder builder);
  // Loads at the end of this frame, replacing every object not kept across loads.
  void loadScene(int buildIndex);
  void loadSceneNow(int buildIndex);
  int activeSceneIndex() const { return activeScene_; }
  std::string activeSceneName() const;
  int sceneCount() const { return static_cast<int>(scenes_.size()); }
  std::vector<SceneObject*> rootObjects() const;
  Event<int>& sceneLoaded() { return sceneLoaded_; }

  // ---- finding ----
  SceneObject* find(std::string_view name) const;  // active objects only
  template <class T>
  T* findFirst(bool includeInactive = false) const {
    for (auto& o : objects_) {
      if (!o || o->isTemplate_ || o->destroyQueued_ || (!includeInactive && !o->activeInTree_)) continue;
      if (T* t = o->component<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> findAll(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& o : objects_) {
      if (!o || o->isTemplate_ || o->destroyQueued_ || (!includeInactive && !o->activeInTree_)) continue;
      for (T* t : o->componentsOf<T>()) out.push_back(t);
    }
    return out;
  }
  // Calls f on every T of the objects in creation order (parents before the
  // children made under them), building no list: for walks every frame.
  template <class T, class F>
  void forEachComponent(F&& f, bool includeInactive = false) const {
    for (auto& o : objects_) {
      if (!o || o->isTemplate_ || o->destroyQueued_ || (!includeInactive && !o->activeInTree_)) continue;
      for (auto& c : o->components_)
        if (T* t = componentAs<T>(c.get(), c->kind())) f(*t);
    }
  }
  size_t objectCount() const;

  // ---- statics and systems ----
  // The world's own copy of a game class's static state, made on first use.
  template <class T>
  T& statics() {
    TypeNumber n = typeNumber<T>();
    if (n < statics_.size() && statics_[n]) return static_cast<Holder<T>*>(statics_[n])->value;
    auto holder = std::make_shared<Holder<T>>();
    if (n >= statics_.size()) statics_.resize(n + 1, nullptr);
    statics_[n] = holder.get();
    staticsOrder_.push_back(holder);
    return holder->value;
  }
  // A platform system, made on first use and stepped by the frame.
  template <class T>
  T& system() {
    if (T* existing = findSystem<T>()) return *existing;
    auto made = std::make_unique<T>(*this);
    T& ref = *made;
    addSystem(std::move(made));
    return ref;
  }
  template <class T>
  T* findSystem() const {
    TypeNumber n = typeNumber<T>();
    return n < systemsByType_.size() ? static_cast<T*>(systemsByType_[n]) : nullptr;
  }
  template <class T>
  void addSystem(std::unique_ptr<T> made) {
    TypeNumber n = typeNumber<T>();
    if (n >= systemsByType_.size()) systemsByType_.resize(n + 1, nullptr);
    systemsByType_[n] = made.get();
    systems_.push_back(std::move(made));
  }

  // ---- stepping ----
  // One frame of dt seconds of real time: physics steps, then the frame.
  void step(double dt);
  // Steps frames (of the fixed frame time unless told) until seconds of game time have passed.
  void run(double seconds, double frame = Time::kFixedFrame);
  void sendFocusChanged(bool focus);
  void sendPauseChanged(bool paused);

  // ---- used by the object model ----
  void hierarchyChanged(SceneObject& object);
  void activeChanged(SceneObject& object);
  void componentEnabledChanged(Component& component);
  RoutineId startRoutine(Behaviour& owner, Routine routine);
  void stopRoutine(Behaviour& owner, RoutineId id);
  void stopAllRoutines(Behaviour& owner);
  bool routineRunning(RoutineId id) const;
  size_t routineCount() const;
  void behaviourDestroyed(Behaviour& behaviour);

  // Builds objects with their wake-up held back until the outermost build
  // ends, so a component can find its siblings when it wakes.
  class BuildScope {
   public:
    explicit BuildScope(World& world);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    World& world_;
    Scope scope_;
  };

 private:
  friend class SceneObject;
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class T>
  struct Holder : HolderBase {
    T value{};
  };
  struct SceneInfo {
    std::string name;
    SceneBuilder builder;
  };
  struct RoutineSlot {
    RoutineId id;
    Routine::Handle handle;
    Behaviour* owner;
    bool dead = false;
    bool running = false;
  };
  struct DelayedDestroy {
    Ref<SceneObject> object;
    double due;
  };

  void attachComponent(SceneObject& object, std::unique_ptr<Component> component);
  void wake(Component& component);
  void deliverEnable(Component& component);
  void deliverDisable(Component& component);
  void refreshActive(SceneObject& object);
  void flushPendingWakes();
  void runPendingStarts();
  // Calls f on every enabled behaviour (that has started, when asked) whose
  // type takes part in one of phases and that existed when the walk began;
  // ones made during it wait for the next walk. It reads the states kept
  // beside the list, so the behaviours it passes over are never touched.
  template <class F>
  void forEachRunning(bool startedOnly, uint8_t phases, F&& f) {
    uint8_t want = kRunningState | (startedOnly ? kStartedState : 0);
    size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
      uint8_t s = behaviourStates_[i];
      if ((s & want) == want && (s & phases)) f(*behaviours_[i]);
    }
  }
  // A behaviour's entry beside the list: its phases, and whether it runs and has started.
  static constexpr uint8_t kRunningState = 0x40;
  static constexpr uint8_t kStartedState = 0x80;
  static constexpr uint8_t kAnyPhase = 0xff;  // every running behaviour, whatever its hooks
  void setBehaviourState(const Behaviour& b, uint8_t bit, bool on);
  void fixedPhase(double dt);
  void framePhase();
  void resumeRoutines(bool endOfFrame);
  bool waitOver(const RoutineWait& wait, bool endOfFrame) const;
  void resumeSlot(size_t index);
  void sweepRoutines();
  void processDestroyQueue();
  void destroyTree(SceneObject& object);
  void forgetObject(SceneObject& object);
  void compact();
  void performSceneLoad(int buildIndex);
  SceneObject& buildFromTemplate(std::string_view name, const TemplateBuilder& builder, bool asTemplate);
  void setTemplateFlag(SceneObject& object);
  friend void detail::beginWait(Routine::Handle, RoutineWait::Kind, double, std::function<bool()>);

  Time time_;
  Random random_;
  Random identity_;
  bool identityFromSeed_ = false;
  Log log_;
  Prefs prefs_;
  int nextObjectId_ = 1;
  RoutineId nextRoutineId_ = 1;
  int buildDepth_ = 0;
  uint64_t waitSerial_ = 0;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  double accumulator_ = 0;
  bool shuttingDown_ = false;

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Behaviour*> behaviours_;
  std::vector<uint8_t> behaviourStates_;  // beside behaviours_, slot for slot; 0 for a hole
  std::vector<Ref<Component>> pendingWakes_;
  std::vector<Ref<Behaviour>> pendingStarts_;
  // Whether a behaviour may have become ready to start since the last look:
  // pooled copies lie woken but disabled for a long time, and going through
  // them all twice a frame for nothing is most of a quiet frame.
  bool startsDue_ = false;
  bool holesLeft_ = false;  // a destroyed object or behaviour left an empty slot for compact()
  std::vector<Ref<SceneObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<RoutineSlot> routines_;
  std::map<int, SceneInfo> scenes_;
  Event<int> sceneLoaded_;
  std::map<std::string, TemplateBuilder, std::less<>> templates_;
  std::map<std::string, SceneObject*, std::less<>> templateObjects_;
  // Looked up many times a frame: indexed by type number, not hashed by type name.
  std::vector<HolderBase*> statics_;  // owned by staticsOrder_
  std::vector<std::shared_ptr<HolderBase>> staticsOrder_;
  std::vector<WorldSystem*> systemsByType_;
  std::vector<std::unique_ptr<WorldSystem>> systems_;
};

}  // namespace engine

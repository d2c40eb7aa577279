// World: objects, their lifecycle, templates and scenes.
#include "engine/world.h"

#include <algorithm>

#include "engine/entropy.h"

namespace engine {

namespace {
// Creates objects and carries them and their components through waking, enabling, disabling and
// destruction, and builds templates and scenes through the same path. Work done inside a
// BuildScope queues wake-ups until the outermost scope closes; outside one, a component on an
// active object wakes as soon as it is attached. Destruction leaves null slots in the lists, and
// compact() later closes them and renumbers the survivors. A thread-local pointer, set by Scope
// and restored afterwards, tells callbacks which world they belong to.
thread_local World* currentWorld = nullptr;
}

World* World::current() { return currentWorld; }

World& World::currentOrDie() {
  if (!currentWorld) {
    std::fprintf(stderr, "fatal: no world is being stepped on this thread\n");
    std::abort();
  }
  return *currentWorld;
}

// Remembering the previous world lets scopes nest: entering B while A is current gives A back when
// B's scope ends, and the outermost scope restores null.
World::Scope::Scope(World& world) : previous_(currentWorld) { currentWorld = &world; }
World::Scope::~Scope() { currentWorld = previous_; }

World::BuildScope::BuildScope(World& world) : world_(world), scope_(world) { ++world_.buildDepth_; }
World::BuildScope::~BuildScope() {
  // Only the outermost scope flushes. scope_ is a member, so it is destroyed after this body and
  // the woken components still see this world as current.
  if (--world_.buildDepth_ == 0) world_.flushPendingWakes();
}

World::World(uint64_t seed) : random_(seed), identity_(systemEntropy()) {}

World::~World() {
  Scope scope(*this);
  shuttingDown_ = true;
  // Scene objects first, templates last; by index, since a farewell may make objects.
  for (size_t i = 0; i < objects_.size(); ++i)
    if (SceneObject* o = objects_[i].get(); o && !o->transform_.parent_ && !o->isTemplate_) destroyTree(*o);
  for (size_t i = 0; i < objects_.size(); ++i)
    if (SceneObject* o = objects_[i].get(); o && !o->transform_.parent_) destroyTree(*o);
  // Coroutine frames still held go after the objects but before the systems and statics, which
  // locals in those frames may use as they are destroyed.
  for (auto& slot : routines_)
    if (slot.handle) slot.handle.destroy();
  routines_.clear();
  while (!systems_.empty()) systems_.pop_back();
  // Last made, first gone; a farewell that asks for a static gets a live one.
  while (!staticsOrder_.empty()) {
    std::shared_ptr<HolderBase> last = std::move(staticsOrder_.back());
    staticsOrder_.pop_back();
    // The lookup entry is cleared before the value is destroyed, so a destructor calling
    // statics<T>() for its own type makes a new holder instead of reaching the dying one. That
    // holder joins staticsOrder_, and this loop frees it too.
    std::replace(statics_.begin(), statics_.end(), last.get(), static_cast<HolderBase*>(nullptr));
    last.reset();
  }
  statics_.clear();
}

SceneObject& World::createObject(std::string name, Transform* parent) {
  auto made = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
  SceneObject& object = *made;
  object.id_ = nextObjectId_++;
  object.sceneIndex_ = activeScene_;
  // Read before the push, so it is the index the object lands in. Unlike id_, it changes when
  // compact() moves the object.
  object.slot_ = objects_.size();
  objects_.push_back(std::move(made));
  if (parent) object.transform_.setParent(parent, false);
  return object;
}

void World::attachComponent(SceneObject& object, std::unique_ptr<Component> component) {
  Component& c = *component;
  c.owner_ = &object;
  object.components_.push_back(std::move(component));
  // The two lists must grow together, since slot_ indexes both. The state byte starts with the
  // phases alone; the running bit comes with deliverEnable().
  if (c.isBehaviour_) {
    auto& b = static_cast<Behaviour&>(c);
    b.slot_ = behaviours_.size();
    behaviours_.push_back(&b);
    behaviourStates_.push_back(b.phases_);
  }
  // Nothing is lost by leaving an inactive object's component asleep: refreshActive() wakes it
  // when the object first becomes active.
  if (object.isTemplate_ || !object.activeInTree_) return;
  if (buildDepth_ > 0) {
    pendingWakes_.emplace_back(&c);
    return;
  }
  Scope scope(*this);
  wake(c);
  deliverEnable(c);
}

void World::wake(Component& c) {
  if (c.awoken_) return;
  // Set before the callback, so onWake() cannot run twice if it leads back here.
  c.awoken_ = true;
  c.onWake();
  if (c.isBehaviour_) {
    pendingStarts_.emplace_back(static_cast<Behaviour*>(&c));
    startsDue_ = true;
  }
}

void World::deliverEnable(Component& c) {
  // Enable is sent once per disable, and only when the component is awake, enabled and on an
  // active object. A component that turns itself off in onWake() therefore gets no onEnabled().
  if (c.enableDelivered_ || !c.enabled_ || !c.awoken_ || !c.owner_->activeInTree_) return;
  c.enableDelivered_ = true;
  if (c.isBehaviour_) {
    startsDue_ = true;
    setBehaviourState(static_cast<Behaviour&>(c), kRunningState, true);
  }
  c.onEnabled();
}

void World::deliverDisable(Component& c) {
  if (!c.enableDelivered_) return;
  c.enableDelivered_ = false;
  if (c.isBehaviour_) setBehaviourState(static_cast<Behaviour&>(c), kRunningState, false);
  c.onDisabled();
}

void World::flushPendingWakes() {
  // A wake may open and close its own BuildScope, which flushes this same list from the start and
  // clears it. The awoken_ test skips those already done, and the index loop then ends on the
  // empty list.
  for (size_t i = 0; i < pendingWakes_.size(); ++i) {
    Component* c = pendingWakes_[i].get();
    if (!c || c->awoken_ || !c->owner_->activeInTree_) continue;
    wake(*c);
    deliverEnable(*c);
  }
  pendingWakes_.clear();
}

void World::componentEnabledChanged(Component& c) {
  Scope scope(*this);
  if (c.enabled_)
    deliverEnable(c);
  else
    deliverDisable(c);
}

void World::activeChanged(SceneObject& object) {
  Scope scope(*this);
  refreshActive(object);
}

void World::hierarchyChanged(SceneObject& object) {
  SceneObject* parent = object.transform_.parent_;
  // The flag must spread before refreshActive(), which delivers nothing to the components of a
  // template.
  if (parent && parent->isTemplate_) setTemplateFlag(object);
  Scope scope(*this);
  refreshActive(object);
}

void World::setTemplateFlag(SceneObject& object) {
  object.isTemplate_ = true;
  object.persistent_ = true;
  for (SceneObject* child : object.transform_.children_) setTemplateFlag(*child);
}

// Recomputes whether the object is active in the hierarchy and tells its
// components when that changes; then does the same below it.
void World::refreshActive(SceneObject& o) {
  SceneObject* parent = o.transform_.parent_;
  bool now = o.activeFlag_ && (!parent || parent->activeInTree_);
  // Children depend on this object only through activeInTree_, so when it is unchanged nothing
  // below can change either. For example, switching on a child under an inactive parent stops
  // here.
  if (now == o.activeInTree_) return;
  o.activeInTree_ = now;
  if (!o.isTemplate_) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      if (now) {
        if (!c.awoken_) {
          if (buildDepth_ > 0) {
            pendingWakes_.emplace_back(&c);
            // Skips the enable as well, since flushPendingWakes() delivers both in order.
            continue;
          }
          wake(c);
        }
        deliverEnable(c);
      } else {
        deliverDisable(c);
        // Routines end when the object goes inactive; disabling just the component, through
        // componentEnabledChanged(), does not stop them here.
        if (c.isBehaviour_) stopAllRoutines(static_cast<Behaviour&>(c));
      }
    }
  }
  // A copy, because callbacks below may change the real child list during the walk.
  auto children = o.transform_.children_;
  for (SceneObject* child : children) refreshActive(*child);
}

void World::destroy(SceneObject& object, float delay) {
  if (delay > 0) {
    // With game time at 10 and a delay of 2.5, this falls due at 12.5. destroyQueued_ stays unset,
    // so find() still returns the object while it waits.
    delayedDestroys_.push_back({Ref<SceneObject>(&object), time_.timeExact() + delay});
    return;
  }
  if (object.destroyQueued_) return;
  // Keeps the object to one queue entry and hides it from find() at once, although it lives until
  // the queue is processed.
  object.destroyQueued_ = true;
  destroyQueue_.emplace_back(&object);
}

void World::destroy(Component& component) {
  if (component.destroyQueued_) return;
  component.destroyQueued_ = true;
  componentDestroyQueue_.emplace_back(&component);
}

void World::destroyNow(SceneObject& object) {
  Scope scope(*this);
  destroyTree(object);
}

// Disables, then destroys, then frees the object and everything below it.
void World::destroyTree(SceneObject& root) {
  std::vector<SceneObject*> nodes;
  root.visit(true, [&](const SceneObject& o) {
    nodes.push_back(const_cast<SceneObject*>(&o));
    return true;
  });
  // Each stage covers the whole tree before the next begins, so every onDisabled() here comes
  // before the first onDestroyed(), and no node is freed until all callbacks have run.
  for (SceneObject* o : nodes)
    for (auto& c : o->components_) deliverDisable(*c);
  for (SceneObject* o : nodes) {
    for (auto& c : o->components_) {
      if (c->awoken_) c->onDestroyed();
      if (c->isBehaviour_) behaviourDestroyed(static_cast<Behaviour&>(*c));
    }
  }
  for (SceneObject* o : nodes) {
    // Lifelines drop after the callbacks but before any memory is released, so whatever checks
    // them never finds a freed object marked alive.
    o->lifeline_->alive = false;
    for (auto& c : o->components_) c->lifeline_->alive = false;
  }
  if (SceneObject* parent = root.transform_.parent_) std::erase(parent->transform_.children_, &root);
  root.transform_.parent_ = nullptr;
  ++root.transform_.changes_;
  // Drops the cached pointer, so the next templateObject() call builds the template again.
  for (auto it = templateObjects_.begin(); it != templateObjects_.end();) {
    it = (it->second == &root) ? templateObjects_.erase(it) : std::next(it);
  }
  for (SceneObject* o : nodes) forgetObject(*o);
}

void World::forgetObject(SceneObject& object) {
  size_t slot = object.slot_;
  if (slot < objects_.size() && objects_[slot].get() == &object) {
    // Frees the object but keeps the slot, so the indices of the others hold until compact().
    objects_[slot].reset();
    holesLeft_ = true;
  }
}

void World::behaviourDestroyed(Behaviour& b) {
  stopAllRoutines(b);
  if (b.slot_ < behaviours_.size() && behaviours_[b.slot_] == &b) {
    behaviours_[b.slot_] = nullptr;
    // A zero state fails the running test in forEachRunning(), so the null pointer beside it is
    // never followed.
    behaviourStates_[b.slot_] = 0;
    holesLeft_ = true;
  }
}

void World::setBehaviourState(const Behaviour& b, uint8_t bit, bool on) {
  if (b.slot_ >= behaviours_.size() || behaviours_[b.slot_] != &b) return;
  uint8_t& s = behaviourStates_[b.slot_];
  // With phases 0x03, turning on the running bit 0x40 gives 0x43, and turning it off gives 0x03
  // again.
  s = on ? static_cast<uint8_t>(s | bit) : static_cast<uint8_t>(s & ~bit);
}

void World::keepAcrossLoads(SceneObject& object) {
  if (object.transform_.parent_) {
    log_.warning("only a root scene object can be kept across loads");
    return;
  }
  object.persistent_ = true;
}

SceneObject* World::find(std::string_view name) const {
  for (auto& o : objects_)
    if (o && !o->isTemplate_ && !o->destroyQueued_ && o->activeInTree_ && o->name_ == name) return o.get();
  return nullptr;
}

size_t World::objectCount() const {
  return static_cast<size_t>(std::count_if(objects_.begin(), objects_.end(), [](auto& o) { return o != nullptr; }));
}

// ---- templates ----

void World::registerTemplate(std::string name, TemplateBuilder builder) { templates_[std::move(name)] = std::move(builder); }

bool World::hasTemplate(std::string_view name) const { return templates_.find(name) != templates_.end(); }

SceneObject* World::templateObject(std::string_view name) {
  if (auto it = templateObjects_.find(name); it != templateObjects_.end()) return it->second;
  auto t = templates_.find(name);
  if (t == templates_.end()) return nullptr;
  SceneObject& made = buildFromTemplate(name, t->second, true);
  templateObjects_.emplace(std::string(name), &made);
  return &made;
}

SceneObject& World::buildFromTemplate(std::string_view name, const TemplateBuilder& builder, bool asTemplate) {
  BuildScope build(*this);
  SceneObject& root = createObject(asTemplate ? std::string(name) : std::string(name) + "(Clone)");
  root.templateName_ = std::string(name);
  // Set before the builder runs, so components it attaches to the root stay asleep.
  if (asTemplate) setTemplateFlag(root);
  builder(root);
  return root;
}

SceneObject& World::instantiate(const SceneObject& original, glm::vec3 position, glm::quat rotation,
                               Transform* parent) {
  // Held open past the inner build's own scope, so components wake only after the parent, position
  // and rotation are set.
  BuildScope build(*this);
  SceneObject* made = nullptr;
  auto t = templates_.find(original.templateName_);
  // Runs the builder afresh rather than copying the original, so later changes to the original do
  // not carry over. A clone of "Coin(Clone)" is again "Coin(Clone)", while an object without a
  // template gains another suffix each time.
  if (!original.templateName_.empty() && t != templates_.end()) {
    made = &buildFromTemplate(original.templateName_, t->second, false);
  } else {
    made = &createObject(original.name_ + "(Clone)");
    made->layer_ = original.layer_;
    made->tag_ = original.tag_;
  }
  if (parent) made->transform_.setParent(parent, false);
  made->transform_.setPosition(position);
  made->transform_.setRotation(rotation);
  return *made;
}

SceneObject* World::instantiate(std::string_view templateName, glm::vec3 position, glm::quat rotation) {
  SceneObject* original = templateObject(templateName);
  if (!original) {
    log_.error("The template you want to instantiate is unknown: " + std::string(templateName));
    return nullptr;
  }
  return &instantiate(*original, position, rotation);
}

// ---- scenes ----

void World::registerScene(int buildIndex, std::string name, SceneBuilder builder) {
  scenes_[buildIndex] = {std::move(name), std::move(builder)};
}

// Only records the request; a later call before the load replaces it.
void World::loadScene(int buildIndex) { pendingScene_ = buildIndex; }

void World::loadSceneNow(int buildIndex) {
  Scope scope(*this);
  performSceneLoad(buildIndex);
}

std::string World::activeSceneName() const {
  auto it = scenes_.find(activeScene_);
  return it == scenes_.end() ? std::string() : it->second.name;
}

void World::performSceneLoad(int buildIndex) {
  auto it = scenes_.find(buildIndex);
  if (it == scenes_.end()) {
    log_.error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded because it is not in the build");
    return;
  }
  // Gathered first because destruction runs callbacks that may add objects or destroy others on
  // the list; the Refs let the second loop skip those already gone.
  std::vector<Ref<SceneObject>> doomed;
  for (auto& o : objects_)
    if (o && !o->transform_.parent_ && !o->persistent_ && !o->isTemplate_) doomed.emplace_back(o.get());
  for (auto& r : doomed)
    if (SceneObject* o = r.get()) destroyTree(*o);
  compact();
  // Set before the builder, since createObject() stamps each new object with the active scene.
  activeScene_ = buildIndex;
  {
    // The block ends the build before sceneLoaded_ is raised, so listeners find the scene's active
    // components already awake, unless an outer build is still open.
    BuildScope build(*this);
    it->second.builder(*this);
  }
  sceneLoaded_.raise(buildIndex);
}

std::vector<SceneObject*> World::rootObjects() const {
  std::vector<SceneObject*> roots;
  for (auto& o : objects_)
    if (o && !o->transform_.parent_ && !o->persistent_ && !o->isTemplate_ && o->sceneIndex_ == activeScene_)
      roots.push_back(o.get());
  return roots;
}

// Must not run while something walks these lists by index, because entries move. Order is kept: A,
// hole, C becomes A, C, with C's slot_ going from 2 to 1.
void World::compact() {
  if (!holesLeft_) return;
  holesLeft_ = false;
  size_t w = 0;
  for (size_t r = 0; r < objects_.size(); ++r) {
    if (!objects_[r]) continue;
    objects_[r]->slot_ = w;
    if (w != r) objects_[w] = std::move(objects_[r]);
    ++w;
  }
  objects_.resize(w);
  w = 0;
  for (size_t r = 0; r < behaviours_.size(); ++r) {
    if (!behaviours_[r]) continue;
    behaviours_[r]->slot_ = w;
    // The state byte moves with its pointer, or a behaviour would take on another's phases and
    // running bit.
    behaviourStates_[w] = behaviourStates_[r];
    behaviours_[w++] = behaviours_[r];
  }
  behaviours_.resize(w);
  behaviourStates_.resize(w);
}

}  // namespace engine

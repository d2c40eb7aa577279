/*
 * Hands enable, active, attach and routine requests to the World, while the objects here store
 * just their own flags. A component reaches the world through owner_, so transform(), world(),
 * name() and the routine calls need it attached first. Hook calls collect their receivers before
 * calling the first one, so hooks may change the lists being walked.
 */
#include "engine/object.h"

#include "engine/world.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }
const std::string& Component::name() const { return owner_->name(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before attachment there is no owner, so only the flag is stored.
  if (owner_) owner_->world().componentEnabledChanged(*this);
}

bool Component::isLive() const { return enableDelivered_; }

Behaviour::~Behaviour() = default;

void Behaviour::markBehaviour() { static_cast<Component*>(this)->isBehaviour_ = true; }

RoutineId Behaviour::startRoutine(Routine routine) { return world().startRoutine(*this, std::move(routine)); }
void Behaviour::stopRoutine(RoutineId id) { world().stopRoutine(*this, id); }
void Behaviour::stopAllRoutines() { world().stopAllRoutines(*this); }

SceneObject::SceneObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {}

void SceneObject::setActive(bool active) {
  if (activeFlag_ == active) return;
  activeFlag_ = active;
  world_->activeChanged(*this);
}

void SceneObject::attach(std::unique_ptr<Component> component) { world_->attachComponent(*this, std::move(component)); }

SceneObject* SceneObject::parentObject() const { return transform_.parent_; }

// A hook may remove behaviours, so each is held by a weak reference.
void SceneObject::callHook(BehaviourHook hook) {
  // Tested once: a hook that deactivates the object does not stop its remaining behaviours from
  // being called.
  if (!activeInTree_) return;
  std::vector<Ref<Behaviour>> receivers;
  for (auto& c : components_)
    if (c->isBehaviour_) receivers.emplace_back(static_cast<Behaviour*>(c.get()));
  for (auto& r : receivers)
    if (Behaviour* b = r.get()) (b->*hook)();
}

void SceneObject::callHookInTree(BehaviourHook hook) {
  std::vector<Ref<SceneObject>> targets;
  // With false, an inactive object is skipped along with its whole subtree.
  visit(false, [&](const SceneObject& o) {
    targets.emplace_back(const_cast<SceneObject*>(&o));
    return true;
  });
  // callHook tests activity again, so a target deactivated by an earlier hook is passed over.
  for (auto& t : targets)
    if (SceneObject* o = t.get()) o->callHook(hook);
}

}  // namespace engine

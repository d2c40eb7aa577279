/*
 * Forwards component and object operations to the owning world, which handles routines, delayed
 * calls, attachment and changes of state, and delivers named messages. A message for a tree goes
 * from notifyTree to notify on each active object, then to receive on each behaviour. Both levels
 * collect weak references first, because a handler may destroy objects or components along the
 * way.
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

// notify relies on this flag for its unchecked cast to Behaviour.
void Behaviour::markBehaviour() { static_cast<Component*>(this)->isBehaviour_ = true; }

bool Behaviour::receive(std::string_view message) {
  // The two pool names return early, so handlers registered under them with onMessage are not run.
  if (message == "OnSpawn") {
    onSpawned();
    return true;
  }
  if (message == "OnDespawn") {
    onDespawned();
    return true;
  }
  bool received = false;
  // A handler may register others; walk by index.
  for (size_t i = 0; i < handlers_.size(); ++i) {
    if (handlers_[i].first == message) {
      // Runs a copy, since a handler that registers another can reallocate the list and destroy
      // the function being executed. A handler added under the same name also runs in this pass,
      // because the size is read again each time.
      auto handler = handlers_[i].second;
      handler();
      received = true;
    }
  }
  return received;
}

void Behaviour::onMessage(std::string name, std::function<void()> handler) {
  handlers_.emplace_back(std::move(name), std::move(handler));
}

RoutineId Behaviour::startRoutine(Routine routine) { return world().startRoutine(*this, std::move(routine)); }
void Behaviour::stopRoutine(RoutineId id) { world().stopRoutine(*this, id); }
void Behaviour::stopAllRoutines() { world().stopAllRoutines(*this); }
void Behaviour::callLater(std::string message, float delay, float repeat) {
  world().callLater(*this, std::move(message), delay, repeat);
}
void Behaviour::cancelCallLater(std::string_view message) { world().cancelCallLater(*this, message); }
bool Behaviour::isCallPending(std::string_view message) const { return world().isCallPending(*this, message); }

SceneObject::SceneObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {}

void SceneObject::setActive(bool active) {
  if (activeFlag_ == active) return;
  activeFlag_ = active;
  world_->activeChanged(*this);
}

void SceneObject::attach(std::unique_ptr<Component> component) { world_->attachComponent(*this, std::move(component)); }

SceneObject* SceneObject::parentObject() const { return transform_.parent_; }

void SceneObject::notify(std::string_view message) {
  if (!activeInTree_) return;
  std::vector<Ref<Behaviour>> receivers;
  for (auto& c : components_)
    if (c->isBehaviour_) receivers.emplace_back(static_cast<Behaviour*>(c.get()));
  for (auto& r : receivers)
    if (Behaviour* b = r.get()) b->receive(message);
}

void SceneObject::notifyTree(std::string_view message) {
  std::vector<Ref<SceneObject>> targets;
  visit(false, [&](const SceneObject& o) {
    targets.emplace_back(const_cast<SceneObject*>(&o));
    return true;
  });
  // notify checks the active state again, so an object switched off by an earlier receiver gets
  // nothing.
  for (auto& t : targets)
    if (SceneObject* o = t.get()) o->notify(message);
}

}  // namespace engine

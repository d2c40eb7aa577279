#include "engine/object.h"

#include "engine/world.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }
const std::string& Component::name() const { return owner_->name(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_) owner_->world().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enableDelivered_; }

Behaviour::~Behaviour() = default;

void Behaviour::markBehaviour() { static_cast<Component*>(this)->isBehaviour_ = true; }

bool Behaviour::receiveMessage(std::string_view message) {
  if (message == "OnSpawn") {
    onSpawn();
    return true;
  }
  if (message == "OnDespawn") {
    onDespawn();
    return true;
  }
  bool received = false;
  // A handler may register others; walk by index.
  for (size_t i = 0; i < handlers_.size(); ++i) {
    if (handlers_[i].first == message) {
      auto handler = handlers_[i].second;
      handler();
      received = true;
    }
  }
  return received;
}

void Behaviour::handleMessage(std::string name, std::function<void()> handler) {
  handlers_.emplace_back(std::move(name), std::move(handler));
}

RoutineId Behaviour::startRoutine(Routine routine) { return world().startRoutine(*this, std::move(routine)); }
void Behaviour::stopRoutine(RoutineId id) { world().stopRoutine(*this, id); }
void Behaviour::stopAllRoutines() { world().stopAllRoutines(*this); }
void Behaviour::invoke(std::string message, float delay, float repeat) {
  world().invoke(*this, std::move(message), delay, repeat);
}
void Behaviour::cancelInvoke(std::string_view message) { world().cancelInvoke(*this, message); }
bool Behaviour::isInvoking(std::string_view message) const { return world().isInvoking(*this, message); }

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  world_->activeChanged(*this);
}

void GameObject::attach(std::unique_ptr<Component> component) { world_->attachComponent(*this, std::move(component)); }

GameObject* GameObject::parentObject() const { return transform_.parent_; }

void GameObject::sendMessage(std::string_view message) {
  if (!activeInHierarchy_) return;
  std::vector<Ref<Behaviour>> receivers;
  for (auto& c : components_)
    if (c->isBehaviour_) receivers.emplace_back(static_cast<Behaviour*>(c.get()));
  for (auto& r : receivers)
    if (Behaviour* b = r.get()) b->receiveMessage(message);
}

void GameObject::broadcastMessage(std::string_view message) {
  std::vector<Ref<GameObject>> targets;
  visit(false, [&](const GameObject& o) {
    targets.emplace_back(const_cast<GameObject*>(&o));
    return true;
  });
  for (auto& t : targets)
    if (GameObject* o = t.get()) o->sendMessage(message);
}

}  // namespace engine

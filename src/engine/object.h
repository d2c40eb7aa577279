#pragma once
// Scene objects and their components. A SceneObject has a name, a layer, an
// active flag, a transform and components; the World owns it. Behaviours are
// the components that the world calls every frame.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/component_type.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/transform.h"

namespace physics {
class Collider;
}

namespace engine {

class World;
class SceneObject;
class Behaviour;

// What every object and component shares: a lifeline for weak references.
class Object {
 public:
  Object() : lifeline_(std::make_shared<Lifeline>()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { lifeline_->alive = false; }
  const std::shared_ptr<Lifeline>& lifeline() const { return lifeline_; }
  bool alive() const { return lifeline_->alive; }

 private:
  friend class World;
  std::shared_ptr<Lifeline> lifeline_;
};

class Component : public Object {
 public:
  // The exact type it was made as (component_type::kUnknown if not made by addComponent).
  component_type::Index kind() const { return kind_; }
  SceneObject& sceneObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, on an object that is active in the hierarchy, and woken.
  bool isLive() const;

  // Lifecycle, for every kind of component.
  virtual void onWake() {}
  virtual void onEnabled() {}
  virtual void onDisabled() {}
  virtual void onDestroyed() {}

 protected:
  Component() = default;

 private:
  friend class World;
  friend class SceneObject;
  friend class Behaviour;
  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableDelivered_ = false;  // onEnabled sent and not yet matched by onDisabled
  bool destroyQueued_ = false;
  bool isBehaviour_ = false;
  component_type::Index kind_ = component_type::kUnknown;  // its exact type, set by addComponent
};

// Which of the world's passes over behaviours a behaviour type takes part in:
// the passes skip types that keep the empty hook, without touching them.
enum BehaviourPhase : uint8_t {
  kPhysicsStepPhase = 1,
  kFramePhase = 2,
  kLateFramePhase = 4,
  kEveryPhase = kPhysicsStepPhase | kFramePhase | kLateFramePhase,
};

class Behaviour : public Component {
 public:
  Behaviour() { markBehaviour(); }
  ~Behaviour() override;

  virtual void onStart() {}
  virtual void onFrame() {}
  virtual void onPhysicsStep() {}
  virtual void onLateFrame() {}
  virtual void onTriggerEntered(physics::Collider&) {}
  virtual void onTriggerLeft(physics::Collider&) {}
  virtual void onFocusChanged(bool) {}
  virtual void onPauseChanged(bool) {}
  // A pool took the object out for use, or put it back.
  virtual void onSpawned() {}
  virtual void onDespawned() {}

  // Starts a routine on this behaviour; it runs to its first wait at once.
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  bool started() const { return started_; }

 private:
  friend class World;
  friend class SceneObject;
  void markBehaviour();
  bool started_ = false;
  uint8_t phases_ = kEveryPhase;  // narrowed by addComponent to the hooks its type overrides
  size_t slot_ = 0;  // index in the world's behaviour list
};

// The passes a behaviour type needs: a hook it (or a class between it and
// Behaviour) declares is named through that class; one it keeps is
// Behaviour's. A hook that cannot be named from here (declared private)
// counts as declared.
template <class T>
constexpr uint8_t overriddenPhases() {
  using Hook = void (Behaviour::*)();
  uint8_t phases = 0;
  if constexpr (requires { &T::onPhysicsStep; }) {
    if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), Hook>) phases |= kPhysicsStepPhase;
  } else {
    phases |= kPhysicsStepPhase;
  }
  if constexpr (requires { &T::onFrame; }) {
    if constexpr (!std::is_same_v<decltype(&T::onFrame), Hook>) phases |= kFramePhase;
  } else {
    phases |= kFramePhase;
  }
  if constexpr (requires { &T::onLateFrame; }) {
    if constexpr (!std::is_same_v<decltype(&T::onLateFrame), Hook>) phases |= kLateFramePhase;
  } else {
    phases |= kLateFramePhase;
  }
  return phases;
}

class SceneObject : public Object {
 public:
  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }
  int id() const { return id_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeFlag() const { return activeFlag_; }
  bool activeInTree() const { return activeInTree_; }
  void setActive(bool active);

  // The template this object was made from ("" for objects made in code).
  const std::string& templateName() const { return templateName_; }
  // Template objects sit outside every scene and never wake.
  bool isTemplate() const { return isTemplate_; }
  bool persistent() const { return persistent_; }
  int sceneIndex() const { return sceneIndex_; }
  bool destroyQueued() const { return destroyQueued_; }

  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    static_cast<Component&>(ref).kind_ = component_type::indexOf<T>();
    if constexpr (std::is_base_of_v<Behaviour, T>) static_cast<Behaviour&>(ref).phases_ = overriddenPhases<T>();
    attach(std::move(component));
    return ref;
  }
  template <class T>
  T* component() const {
    for (auto& c : components_)
      if (T* t = componentAs<T>(c.get(), c->kind_)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> componentsOf() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (T* t = componentAs<T>(c.get(), c->kind_)) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth first.
  template <class T>
  T* componentInTree(bool includeInactive = false) const {
    T* found = nullptr;
    visit(includeInactive, [&](const SceneObject& o) {
      if (!found) found = o.component<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> componentsInTree(bool includeInactive = false) const {
    std::vector<T*> out;
    visit(includeInactive, [&](const SceneObject& o) {
      for (T* t : o.componentsOf<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // This object first, then its ancestors.
  template <class T>
  T* componentInAncestors(bool includeInactive = false) const {
    for (const SceneObject* o = this; o; o = o->parentObject()) {
      if (!includeInactive && !o->activeInTree_) continue;
      if (T* t = o->component<T>()) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls one of Behaviour's hooks (onSpawned, onDespawned) on every behaviour
  // of this object, while the object is active.
  using BehaviourHook = void (Behaviour::*)();
  void callHook(BehaviourHook hook);
  // The same on this object and on every active descendant.
  void callHookInTree(BehaviourHook hook);

  SceneObject* parentObject() const;

 private:
  friend class World;
  friend class Transform;
  SceneObject(World& world, std::string name);
  void attach(std::unique_ptr<Component> component);
  // Depth-first walk; the visitor returns false to stop.
  template <class F>
  bool visit(bool includeInactive, F&& visitor) const {
    if (!includeInactive && !activeInTree_) return true;
    if (!visitor(*this)) return false;
    for (SceneObject* child : transform_.children_)
      if (!child->visit(includeInactive, visitor)) return false;
    return true;
  }

  World* world_;
  std::string name_;
  std::string tag_ = "";
  std::string templateName_;
  int layer_ = 0;
  int id_ = 0;
  int sceneIndex_ = -1;
  size_t slot_ = 0;  // index in the world's object list
  bool activeFlag_ = true;
  bool activeInTree_ = true;
  bool isTemplate_ = false;
  bool persistent_ = false;
  bool destroyQueued_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine

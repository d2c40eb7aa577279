#pragma once
// Scene objects and their components. A GameObject has a name, a layer, an
// active flag, a transform and components; the World owns it. Behaviours are
// the components that the world calls every frame.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/transform.h"

namespace physics {
class Collider;
}

namespace engine {

class World;
class GameObject;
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
  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, on an object that is active in the hierarchy, and woken.
  bool isActiveAndEnabled() const;

  // Lifecycle, for every kind of component.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 protected:
  Component() = default;

 private:
  friend class World;
  friend class GameObject;
  friend class Behaviour;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableDelivered_ = false;  // onEnable sent and not yet matched by onDisable
  bool destroyQueued_ = false;
  bool isBehaviour_ = false;
};

class Behaviour : public Component {
 public:
  Behaviour() { markBehaviour(); }
  ~Behaviour() override;

  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void lateUpdate() {}
  virtual void onTriggerEnter(physics::Collider&) {}
  virtual void onTriggerExit(physics::Collider&) {}
  virtual void onApplicationFocus(bool) {}
  virtual void onApplicationPause(bool) {}
  // Pool notifications.
  virtual void onSpawn() {}
  virtual void onDespawn() {}

  // Named messages: "OnSpawn" and "OnDespawn" reach the entry points above;
  // other names reach handlers registered with handleMessage. Returns whether
  // anything received it.
  bool receiveMessage(std::string_view message);
  void handleMessage(std::string name, std::function<void()> handler);

  // Starts a routine on this behaviour; it runs to its first wait at once.
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();
  // Calls the named message on this behaviour after delay seconds of game time
  // (and every repeat seconds after that when repeat > 0).
  void invoke(std::string message, float delay, float repeat = 0);
  void cancelInvoke(std::string_view message = {});
  bool isInvoking(std::string_view message) const;

  bool started() const { return started_; }

 private:
  friend class World;
  void markBehaviour();
  bool started_ = false;
  size_t slot_ = 0;  // index in the world's behaviour list
  std::vector<std::pair<std::string, std::function<void()>>> handlers_;
};

class GameObject : public Object {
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

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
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
    attach(std::move(component));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth first.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    visit(includeInactive, [&](const GameObject& o) {
      if (!found) found = o.getComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    visit(includeInactive, [&](const GameObject& o) {
      for (T* t : o.getComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // This object first, then its ancestors.
  template <class T>
  T* getComponentInParent(bool includeInactive = false) const {
    for (const GameObject* o = this; o; o = o->parentObject()) {
      if (!includeInactive && !o->activeInHierarchy_) continue;
      if (T* t = o->getComponent<T>()) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Delivers a named message to every behaviour on this object.
  void sendMessage(std::string_view message);
  // Delivers a named message to every behaviour on this object and its descendants.
  void broadcastMessage(std::string_view message);

  GameObject* parentObject() const;

 private:
  friend class World;
  friend class Transform;
  GameObject(World& world, std::string name);
  void attach(std::unique_ptr<Component> component);
  // Depth-first walk; the visitor returns false to stop.
  template <class F>
  bool visit(bool includeInactive, F&& visitor) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!visitor(*this)) return false;
    for (GameObject* child : transform_.children_)
      if (!child->visit(includeInactive, visitor)) return false;
    return true;
  }

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  std::string templateName_;
  int layer_ = 0;
  int id_ = 0;
  int sceneIndex_ = -1;
  size_t slot_ = 0;  // index in the world's object list
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool isTemplate_ = false;
  bool persistent_ = false;
  bool destroyQueued_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine

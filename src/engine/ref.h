#pragma once
// Weak references to scene objects and components. An object can be destroyed
// at the end of any frame, so nothing holds a raw pointer across frames: a Ref
// reads as empty once its target is gone.

#include <memory>

namespace engine {

// Shared between an object and every Ref to it; cleared when the object dies.
struct Lifeline {
  bool alive = true;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : target_(target), life_(target ? target->lifeline() : nullptr) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
  Ref(const Ref<U>& other) : target_(other.raw()), life_(other.life()) {}

  T* get() const { return life_ && life_->alive ? target_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }
  void reset() { *this = Ref(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  // For conversions only: the pointer whether or not it is alive.
  T* raw() const { return target_; }
  const std::shared_ptr<Lifeline>& life() const { return life_; }

 private:
  T* target_ = nullptr;
  std::shared_ptr<Lifeline> life_;
};

}  // namespace engine

#pragma once
// A multicast event. Subscribing gives a Subscription that unsubscribes when
// it is destroyed, so a behaviour that holds one can never be called after it
// is gone.

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Subscription {
 public:
  Subscription() = default;
  Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::move(other.cancel_)) { other.cancel_ = nullptr; }
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      cancel_ = std::move(other.cancel_);
      other.cancel_ = nullptr;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }
  void reset() {
    if (cancel_) cancel_();
    cancel_ = nullptr;
  }
  bool active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  [[nodiscard]] Subscription subscribe(Handler handler) {
    int id = state_->nextId++;
    state_->handlers.push_back({id, std::move(handler)});
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
      if (auto state = weak.lock()) state->remove(id);
    });
  }

  // Handlers added while raising wait for the next raise; removed ones are skipped.
  void raise(Args... args) {
    auto snapshot = state_->handlers;
    for (auto& [id, handler] : snapshot) {
      if (state_->has(id)) handler(args...);
    }
  }

  size_t size() const { return state_->handlers.size(); }

 private:
  struct State {
    int nextId = 1;
    std::vector<std::pair<int, Handler>> handlers;
    bool has(int id) const {
      for (auto& h : handlers)
        if (h.first == id) return true;
      return false;
    }
    void remove(int id) {
      std::erase_if(handlers, [id](auto& h) { return h.first == id; });
    }
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace engine

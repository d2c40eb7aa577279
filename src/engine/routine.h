#pragma once
// Stepwise routines: C++20 coroutines owned by a behaviour. A routine runs
// until its first wait when it is started, then the world resumes it when the
// wait is over. Routines end with their behaviour, so a routine never resumes
// into an object that is gone.
//
//   engine::Routine blink() {
//     for (;;) { toggle(); co_await engine::WaitForSeconds(0.5f); }
//   }
//   startRoutine(blink());

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

namespace engine {

struct RoutineWait {
  enum class Kind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until };
  Kind kind = Kind::None;
  double until = 0;  // deadline for Seconds / RealSeconds
  int frame = 0;     // frame in which the wait began
  uint64_t serial = 0;  // order in which waits began, so an end-of-frame wait begun late waits a frame
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = other.handle_;
      other.handle_ = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  Handle handle_;
};

// Identifies a started routine; 0 is none.
using RoutineId = uint64_t;

namespace detail {
// Records a wait on the coroutine; the frame and time come from World::current().
void beginWait(Routine::Handle handle, RoutineWait::Kind kind, double seconds, std::function<bool()> condition);
}

struct WaitAwaiter {
  RoutineWait::Kind kind;
  double seconds = 0;
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { detail::beginWait(h, kind, seconds, std::move(condition)); }
  void await_resume() const noexcept {}
};

// Resumes on the first frame at or after this many seconds of game time.
inline WaitAwaiter WaitForSeconds(double seconds) { return {RoutineWait::Kind::Seconds, seconds, {}}; }
// Same with real time, which ignores the time scale.
inline WaitAwaiter WaitForSecondsRealtime(double seconds) { return {RoutineWait::Kind::RealSeconds, seconds, {}}; }
// Resumes in the next frame.
inline WaitAwaiter NextFrame() { return {RoutineWait::Kind::NextFrame, 0, {}}; }
// Resumes after the late-frame step of this frame.
inline WaitAwaiter WaitForEndOfFrame() { return {RoutineWait::Kind::EndOfFrame, 0, {}}; }
// Resumes in the first later frame in which the condition holds.
inline WaitAwaiter WaitUntil(std::function<bool()> condition) {
  return {RoutineWait::Kind::Until, 0, std::move(condition)};
}
inline WaitAwaiter WaitWhile(std::function<bool()> condition) {
  return {RoutineWait::Kind::Until, 0, [c = std::move(condition)] { return !c(); }};
}
// Resumes once another routine has finished.
WaitAwaiter WaitForRoutine(RoutineId id);

}  // namespace engine

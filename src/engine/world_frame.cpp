// World: the frame. Physics steps first, then one frame of behaviours,
// routines and deferred destruction.
#include <algorithm>

#include "engine/world.h"

namespace engine {

namespace {
constexpr int kMaxFixedStepsPerFrame = 10;  // past this a slow frame drops physics time instead of spiralling
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

// A negative dt counts as zero. Game time advances by dt times timeScale_, real time by dt itself:
// at a scale of 0.5, a step of 0.1 adds 0.05 and 0.1.
void World::step(double dt) {
  Scope scope(*this);
  if (dt < 0) dt = 0;
  time_.unscaledDelta_ = dt;
  time_.delta_ = dt * time_.timeScale_;
  time_.time_ += time_.delta_;
  time_.realTime_ += dt;
  ++time_.frameCount_;
  fixedPhase(dt);
  framePhase();
}

void World::run(double seconds, double frame) {
  // From time 0 at scale 1, ten steps of 0.1 add up to just under 1.0 in doubles; the tolerance
  // keeps run(1.0, 0.1) from taking an eleventh.
  double end = time_.time_ + seconds;
  while (time_.time_ + kTimeEpsilon < end) step(frame);
}

void World::fixedPhase(double) {
  int steps = 0;
  while (time_.fixedTime_ + time_.fixedDelta_ <= time_.time_ + kTimeEpsilon) {
    // With a fixed delta of 0.02, a frame of 0.5 owes 25 steps: ten run, then the clock jumps over
    // the remaining 0.3.
    if (++steps > kMaxFixedStepsPerFrame) {
      time_.fixedTime_ = time_.time_;
      break;
    }
    time_.fixedTime_ += time_.fixedDelta_;
    time_.inFixedStep_ = true;
    runPendingStarts();
    forEachRunning(true, kPhysicsStepPhase, [](Behaviour& b) { b.onPhysicsStep(); });
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(time_.fixedDelta_);
    time_.inFixedStep_ = false;
  }
}

void World::framePhase() {
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->beforeFrame();
  runPendingStarts();
  forEachRunning(true, kFramePhase, [](Behaviour& b) { b.onFrame(); });
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->afterUpdate();
  resumeRoutines(false);
  forEachRunning(true, kLateFramePhase, [](Behaviour& b) { b.onLateFrame(); });
  resumeRoutines(true);
  sweepRoutines();
  processDestroyQueue();
  if (pendingScene_ >= 0) {
    int scene = pendingScene_;
    // Cleared before the load, so that a scene requested while this one loads is kept for the next
    // frame.
    pendingScene_ = -1;
    performSceneLoad(scene);
  }
  // Destruction and the scene load above can end more routines; this frees them before the frame
  // closes.
  sweepRoutines();
  compact();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->afterFrame();
}

// Starts every behaviour that has woken and is enabled; the others wait.
void World::runPendingStarts() {
  if (pendingStarts_.empty() || !startsDue_) return;
  startsDue_ = false;
  // The list is moved out because onStart may queue new behaviours, which would invalidate this
  // loop. They wait for a later call, once startsDue_ is set again.
  auto pending = std::move(pendingStarts_);
  pendingStarts_.clear();
  for (auto& ref : pending) {
    Behaviour* b = ref.get();
    if (!b || b->started_) continue;
    if (!b->enableDelivered_) {
      pendingStarts_.push_back(ref);
      continue;
    }
    b->started_ = true;
    setBehaviourState(*b, kStartedState, true);
    b->onStart();
  }
}

void World::processDestroyQueue() {
  double now = time_.timeExact();
  for (auto& d : delayedDestroys_)
    if (d.object && d.due <= now + kTimeEpsilon) destroy(*d.object);
  // Drops entries whose object is already gone or is now in the destroy queue, so none is handled
  // twice.
  std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) { return !d.object || d.object->destroyQueued_; });

  auto components = std::move(componentDestroyQueue_);
  componentDestroyQueue_.clear();
  // Unlike the object queue below, this one is drained once: a component queued by a callback here
  // waits for the next call.
  for (auto& ref : components) {
    Component* c = ref.get();
    if (!c) continue;
    deliverDisable(*c);
    if (c->awoken_) c->onDestroyed();
    if (c->isBehaviour_) behaviourDestroyed(static_cast<Behaviour&>(*c));
    // Marked dead before the erase, which frees the component because the owner's list holds it by
    // unique_ptr.
    c->lifeline_->alive = false;
    auto& list = c->owner_->components_;
    std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
  // A farewell may queue more objects; they go in the same frame.
  while (!destroyQueue_.empty()) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& ref : queue)
      if (SceneObject* o = ref.get()) destroyTree(*o);
  }
}

void World::sendFocusChanged(bool focus) {
  Scope scope(*this);
  forEachRunning(false, kAnyPhase, [focus](Behaviour& b) { b.onFocusChanged(focus); });
}

void World::sendPauseChanged(bool paused) {
  Scope scope(*this);
  forEachRunning(false, kAnyPhase, [paused](Behaviour& b) { b.onPauseChanged(paused); });
}

}  // namespace engine

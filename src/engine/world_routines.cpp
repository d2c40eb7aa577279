// World: stepwise routines.
#include <algorithm>
#include <exception>

#include "engine/world.h"

namespace engine {

namespace {
constexpr double kTimeEpsilon = 1e-9;
}

// Records on the routine's own promise what it waits for; resumeRoutines polls that later.
// Deadlines are absolute: a wait of 2 seconds begun at game time 10 ends at 12. The frame and
// serial tell waits begun in this frame or pass from older ones.
void detail::beginWait(Routine::Handle handle, RoutineWait::Kind kind, double seconds,
                       std::function<bool()> condition) {
  World& world = World::currentOrDie();
  RoutineWait& wait = handle.promise().wait;
  wait.kind = kind;
  wait.frame = world.time().frameCount();
  wait.serial = ++world.waitSerial_;
  wait.condition = std::move(condition);
  if (kind == RoutineWait::Kind::Seconds) wait.until = world.time().timeExact() + seconds;
  if (kind == RoutineWait::Kind::RealSeconds) wait.until = world.time().realSeconds() + seconds;
}

// Polls rather than being notified, so the waiter goes on in a later frame's pass. An id that has
// finished, been stopped or been swept away counts as over.
WaitAwaiter WaitForRoutine(RoutineId id) {
  World* world = World::current();
  return WaitUntil([world, id] { return !world || !world->routineRunning(id); });
}

RoutineId World::startRoutine(Behaviour& owner, Routine routine) {
  Routine::Handle handle = routine.release();
  if (!handle) return 0;
  if (!owner.sceneObject().activeInTree()) {
    // release() handed the coroutine frame over to this function, so it must be freed here.
    handle.destroy();
    log_.warning("routine not started: scene object '" + owner.name() + "' is inactive");
    return 0;
  }
  RoutineId id = nextRoutineId_++;
  routines_.push_back({id, handle, &owner});
  // Runs the routine up to its first suspension before returning, so the id may belong to one that
  // has already finished.
  resumeSlot(routines_.size() - 1);
  return id;
}

void World::resumeSlot(size_t index) {
  Routine::Handle handle = routines_[index].handle;
  // While set, resumeRoutines does not enter the routine again and sweepRoutines does not free its
  // frame, even if it stops itself.
  routines_[index].running = true;
  handle.promise().wait = {};
  {
    Scope scope(*this);
    handle.resume();
  }
  // The slot list may have grown while the routine ran; the index still holds.
  RoutineSlot& slot = routines_[index];
  slot.running = false;
  if (!handle.done()) return;
  // Only marked: erasing here would shift the indices that resumeRoutines is walking.
  // sweepRoutines frees it.
  slot.dead = true;
  if (auto error = handle.promise().error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      log_.error(std::string("A routine failed: ") + e.what());
    } catch (...) {
      log_.error("A routine failed");
    }
  }
}

bool World::waitOver(const RoutineWait& w, bool endOfFrame) const {
  using Kind = RoutineWait::Kind;
  if (endOfFrame) return w.kind == Kind::EndOfFrame;
  if (w.kind == Kind::EndOfFrame || w.kind == Kind::None) return false;
  // Even a wait of zero seconds lasts until the next frame, and a condition is not tested in the
  // frame that set it.
  if (time_.frameCount_ <= w.frame) return false;
  switch (w.kind) {
    case Kind::NextFrame: return true;
    case Kind::Seconds: return time_.time_ + kTimeEpsilon >= w.until;
    case Kind::RealSeconds: return time_.realTime_ + kTimeEpsilon >= w.until;
    case Kind::Until: return !w.condition || w.condition();
    default: return false;
  }
}

void World::resumeRoutines(bool endOfFrame) {
  // Routines started during this pass land past n and are not visited; startRoutine has already
  // run their first stretch.
  size_t n = routines_.size();
  uint64_t phaseStart = waitSerial_;
  for (size_t i = 0; i < n; ++i) {
    RoutineSlot& slot = routines_[i];
    if (slot.dead || slot.running || slot.handle.done()) continue;
    const RoutineWait& wait = slot.handle.promise().wait;
    if (endOfFrame && wait.serial > phaseStart) continue;  // began during this pass: next frame
    if (!waitOver(wait, endOfFrame)) continue;
    resumeSlot(i);
  }
}

void World::sweepRoutines() {
  for (auto& slot : routines_)
    if (slot.dead && !slot.running && slot.handle) {
      slot.handle.destroy();
      slot.handle = nullptr;
    }
  std::erase_if(routines_, [](const RoutineSlot& s) { return !s.handle; });
}

// Marks the slot without freeing it, so a routine may stop itself: it runs on to its next
// suspension and is never resumed. An id that belongs to another owner is ignored.
void World::stopRoutine(Behaviour& owner, RoutineId id) {
  for (auto& slot : routines_)
    if (slot.id == id && slot.owner == &owner) slot.dead = true;
}

void World::stopAllRoutines(Behaviour& owner) {
  for (auto& slot : routines_)
    if (slot.owner == &owner) slot.dead = true;
}

bool World::routineRunning(RoutineId id) const {
  return std::any_of(routines_.begin(), routines_.end(),
                     [id](const RoutineSlot& s) { return s.id == id && !s.dead && s.handle && !s.handle.done(); });
}

size_t World::routineCount() const {
  return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                           [](const RoutineSlot& s) { return !s.dead && s.handle && !s.handle.done(); }));
}

}  // namespace engine

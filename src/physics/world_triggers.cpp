// Trigger contacts: after each physics step the touching pairs are read from
// Bullet's contact manifolds and compared with the pairs of the step before;
// new pairs get the enter callback, vanished pairs the leave callback.
//
// Callbacks run game code that may disable, deactivate or destroy anything,
// including the colliders of the pairs still to announce, so every callback
// is preceded by a fresh look at what is still alive and still touching.
#include <algorithm>

#include "physics/world_state.h"

namespace physics::detail {

namespace {

// Shapes this close count as touching.
constexpr float kTouchDistance = 0.0f;

uint64_t pairKey(const ColliderProxy& a, const ColliderProxy& b) {
  uint64_t lo = std::min(a.serial, b.serial), hi = std::max(a.serial, b.serial);
  return lo << 32 | hi;
}

bool isTriggerObject(const btCollisionObject* o) {
  return o->getUserIndex() == kColliderTag && static_cast<const ColliderProxy*>(o->getUserPointer())->trigger;
}

// Calls every behaviour of the collider's object, and of its rigid body's
// object when that is another one, while both colliders live.
void notify(const engine::Ref<Collider>& self, const engine::Ref<Collider>& other, bool enter) {
  if (!self || !other) return;
  std::vector<engine::Ref<engine::Behaviour>> receivers;
  auto collect = [&](const engine::SceneObject& o) {
    for (auto& c : o.components())
      if (auto* b = engine::componentAs<engine::Behaviour>(c.get(), c->kind())) receivers.emplace_back(b);
  };
  collect(self->sceneObject());
  if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->sceneObject() != &self->sceneObject())
    collect(rb->sceneObject());
  for (auto& r : receivers) {
    engine::Behaviour* b = r.get();
    if (!b) continue;
    if (!other || !self) return;
    if (enter)
      b->onTriggerEntered(*other.get());
    else
      b->onTriggerLeft(*other.get());
  }
}

// The trigger's side hears first (the older object when both are triggers).
void notifyPair(const engine::Ref<Collider>& a, const engine::Ref<Collider>& b, bool enter) {
  if (!a || !b) return;
  bool aFirst = a->isTrigger != b->isTrigger ? a->isTrigger : a->sceneObject().id() <= b->sceneObject().id();
  notify(aFirst ? a : b, aFirst ? b : a, enter);
  notify(aFirst ? b : a, aFirst ? a : b, enter);
}

}  // namespace

void State::updateTriggers() {
  // Both lists keep their room from step to step: a step allocates nothing for them.
  std::vector<Contact>& touching = touchingScratch;
  touching.clear();
  int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!isTriggerObject(o0) && !isTriggerObject(o1)) continue;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& point = m->getContactPoint(j);
      if (point.getDistance() > kTouchDistance) continue;
      // On a compound shape the point names the child it touched.
      ColliderProxy* p0 = proxyOf(o0, point.m_index0);
      ColliderProxy* p1 = proxyOf(o1, point.m_index1);
      if (!p0 || !p1 || p0 == p1) continue;
      if (p0->serial > p1->serial) std::swap(p0, p1);
      touching.push_back({pairKey(*p0, *p1), p0, p1, false});
    }
  }
  std::sort(touching.begin(), touching.end(), [](const Contact& x, const Contact& y) { return x.key < y.key; });
  touching.erase(std::unique(touching.begin(), touching.end(), [](const Contact& x, const Contact& y) { return x.key == y.key; }),
                 touching.end());

  // Merge the sorted lists: pairs only before have ended, pairs only now have begun.
  std::vector<Contact>& next = nextScratch;
  next.clear();
  std::vector<TriggerEvent> leaves, enters;
  size_t i = 0, j = 0;
  while (i < contacts.size() || j < touching.size()) {
    if (j == touching.size() || (i < contacts.size() && contacts[i].key < touching[j].key)) {
      if (contacts[i].announced) leaves.push_back({contacts[i].key, contacts[i].a->collider, contacts[i].b->collider, false});
      ++i;
    } else if (i == contacts.size() || touching[j].key < contacts[i].key) {
      next.push_back({touching[j].key, touching[j].a, touching[j].b, false});
      enters.push_back({touching[j].key, touching[j].a->collider, touching[j].b->collider, true});
      ++j;
    } else {
      next.push_back(contacts[i]);
      ++i;
      ++j;
    }
  }
  std::swap(contacts, next);
  leaves.insert(leaves.end(), enters.begin(), enters.end());
  post(std::move(leaves));
}

void State::endContacts(const ColliderProxy& proxy) {
  std::vector<TriggerEvent> leaves;
  std::erase_if(contacts, [&](const Contact& c) {
    if (c.a != &proxy && c.b != &proxy) return false;
    if (c.announced) leaves.push_back({c.key, c.a->collider, c.b->collider, false});
    return true;
  });
  post(std::move(leaves));
}

// Callbacks go out one event at a time, in order. Events raised inside a
// callback (a collider disabled by a handler) wait for the ones before them,
// so every behaviour hears enter before leave.
void State::post(std::vector<TriggerEvent> events) {
  for (auto& e : events) pendingEvents.push_back(std::move(e));
  if (dispatching) return;
  dispatching = true;
  while (!pendingEvents.empty()) {
    TriggerEvent e = std::move(pendingEvents.front());
    pendingEvents.pop_front();
    if (e.enter) {
      auto it = std::lower_bound(contacts.begin(), contacts.end(), e.key,
                                 [](const Contact& c, uint64_t k) { return c.key < k; });
      if (it == contacts.end() || it->key != e.key || it->announced) continue;  // ended before its turn
      it->announced = true;
    }
    notifyPair(e.a, e.b, e.enter);
  }
  dispatching = false;
}

}  // namespace physics::detail

#include "net/net_view.h"

#include <cmath>
#include <optional>

#include "net/network.h"

namespace net {

namespace {
constexpr float kSnapDistance = 5.0f;  // further than this a receiver jumps instead of gliding
Network& network(engine::World& world) { return world.system<Network>(); }
}  // namespace

void NetView::setSceneViewId(ViewId id) {
  viewId_ = id;
  if (isLive()) network(world()).registerView(*this);
}

PeerNumber NetView::owner() const { return network(world()).client().viewOwner(viewId_); }
PeerNumber NetView::creator() const { return network(world()).client().viewCreator(viewId_); }
bool NetView::madeByMaster() const { return network(world()).client().viewMadeByMaster(viewId_); }
bool NetView::isMine() const { return viewId_ != 0 && network(world()).client().isMine(viewId_); }

bool NetView::rpc(const std::string& method, CallTarget target, std::vector<Value> args, PeerNumber targetPeer) {
  return network(world()).client().call(viewId_, method, target, std::move(args), targetPeer);
}

bool NetView::removeBufferedCalls() { return network(world()).client().removeBufferedCalls(viewId_); }
bool NetView::transferOwnership(PeerNumber newOwner) {
  return network(world()).client().transferOwnership(viewId_, newOwner);
}

void NetView::onEnabled() {
  if (viewId_ != 0) network(world()).registerView(*this);
}

void NetView::onDestroyed() { network(world()).unregisterView(*this); }

void NetView::deliverCall(const IncomingCall& call) {
  auto it = handlers_.find(call.method);
  if (it == handlers_.end()) {
    world().log().warning("network: " + name() + " has no handler for the call " + call.method);
    return;
  }
  // Judged by what the server saw when it took the call in: a peer's own view
  // of who is master lags behind the server's, in both directions, so a call
  // the master sent just before it handed over still counts, and one from a
  // peer that only believed itself master (its program stalled while the role
  // moved) does not.
  if (it->second.from == From::Master && !call.byMaster) {
    world().log().info("network: " + call.method + " from peer " + std::to_string(call.sender) +
                       " ignored: only the master sends it");
    return;
  }
  // The creator is fixed for life, so calls it buffered still pass for late joiners.
  if (it->second.from == From::Creator && call.sender != creator()) {
    world().log().info("network: " + call.method + " from peer " + std::to_string(call.sender) +
                       " ignored: only the peer that made " + name() + " sends it");
    return;
  }
  if (it->second.from == From::Owner && call.sender != owner()) {
    world().log().info("network: " + call.method + " from peer " + std::to_string(call.sender) +
                       " ignored: only the owner of " + name() + " sends it");
    return;
  }
  if (it->second.from == From::RecentMaster && !call.byMaster && !network(world()).client().isRecentMaster(call.sender)) {
    world().log().info("network: " + call.method + " from peer " + std::to_string(call.sender) +
                       " ignored: only the master sends it");
    return;
  }
  if (it->second.from == From::MasterOrOwner && call.sender != network(world()).client().masterPeer() &&
      !call.byMaster && call.sender != owner()) {
    world().log().info("network: " + call.method + " from peer " + std::to_string(call.sender) +
                       " ignored: only the master or the owner of " + name() + " sends it");
    return;
  }
  auto handler = it->second.run;  // the handler may register others
  handler(call);
}

void NetView::resetPlacement(glm::vec3 position, glm::quat rotation) {
  targetPosition_ = position;
  targetRotation_ = rotation;
  // The target moves along with the transform; otherwise the next smooth would pull the object
  // back towards the older target.
  hasTarget_ = true;
  transform().setPosition(position);
  transform().setRotation(rotation);
}

// The first value carries the placement (nil when not synchronised), then
// the owner's own values. The placement travels quantised: centimetres and a
// smallest-three rotation, 13 bytes instead of 32.
std::vector<Value> NetView::writeState() {
  // The first slot is filled even without a placement, because readState hands the reader
  // everything from index 1 on. Two values from the writer make a payload of three.
  std::vector<Value> payload;
  if (syncTransform)
    payload.push_back(Value::list({Value::packed(PackedPosition::from(transform().position())),
                                   Value::packed(PackedRotation::from(transform().rotation()))}));
  else
    payload.emplace_back();
  if (writer_)
    for (Value& v : writer_()) payload.push_back(std::move(v));
  return payload;
}

namespace {

// A placement's parts, packed or in full.
std::optional<glm::vec3> placementPosition(const Value& v) {
  if (const auto* packed = v.get<PackedPosition>()) return packed->metres();
  if (const auto* full = v.get<glm::vec3>()) return *full;
  return std::nullopt;
}

std::optional<glm::quat> placementRotation(const Value& v) {
  if (const auto* packed = v.get<PackedRotation>()) return packed->rotation();
  if (const auto* yaw = v.get<PackedYaw>()) return yaw->rotation();
  if (const auto* full = v.get<glm::quat>()) return *full;
  return std::nullopt;
}

}  // namespace

void NetView::readState(const std::vector<Value>& payload) {
  if (payload.empty()) return;
  if (const auto* placement = payload[0].get<Value::List>(); placement && placement->size() == 2) {
    const auto position = placementPosition((*placement)[0]);
    const auto rotation = placementRotation((*placement)[1]);
    // Both parts must be readable, or the earlier target stays whole. The reader below still gets
    // its values either way.
    if (position && rotation) {
      targetPosition_ = *position;
      // A rotation sent in full may not have unit length, which the slerp in smooth relies on.
      targetRotation_ = glm::normalize(*rotation);
      hasTarget_ = true;
    }
  }
  if (reader_) reader_(std::vector<Value>(payload.begin() + 1, payload.end()));
}

void NetView::smooth(float dt) {
  if (!hasTarget_) return;
  glm::vec3 at = transform().position();
  if (glm::length(targetPosition_ - at) > kSnapDistance) {
    transform().setPosition(targetPosition_);
    transform().setRotation(targetRotation_);
    return;
  }
  // Exponential easing makes the result independent of frame rate. With smoothing 10, one step of
  // 0.02 s leaves e^-0.2, about 82%, of the distance; two steps of 0.01 s leave e^-0.1 each, which
  // multiplies to the same.
  float k = 1.0f - std::exp(-smoothing * dt);
  transform().setPosition(glm::mix(at, targetPosition_, k));
  transform().setRotation(glm::slerp(transform().rotation(), targetRotation_, k));
}

}  // namespace net

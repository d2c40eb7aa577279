#pragma once
// The network identity of a scene object: its view id, owner and creator,
// the remote calls it answers by method name, its state stream and, when
// asked, the synchronisation of its transform. Views made by network
// instantiation get their ids from the creator; scene views have fixed ids.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/world.h"
#include "net/ids.h"
#include "net/room_client.h"

namespace net {

class NetView : public engine::Component {
 public:
  using CallHandler = std::function<void(const IncomingCall&)>;
  using StreamWriter = std::function<std::vector<Value>()>;
  using StreamReader = std::function<void(const std::vector<Value>&)>;

  ViewId viewId() const { return viewId_; }
  // A view placed in a scene, with the same id on every peer (1 .. 999).
  void setSceneViewId(ViewId id);
  PeerNumber owner() const;
  PeerNumber creator() const;
  // Whether the master of that moment made this object, as the server saw it.
  bool madeByMaster() const;
  // Whether this peer acts for the view: its owner, or the master for a view nobody owns.
  bool isMine() const;

  // Who may send a call: anyone, the master, the peer that made the view's
  // object, the view's current owner, or either the master or the owner.
  // RecentMaster is the master or the peer that held the role until a moment
  // ago, for a call that must not be lost when the role moves while it travels.
  enum class From { Anyone, Master, Creator, Owner, MasterOrOwner, RecentMaster };
  // Answers calls of this method that arrive through the view. A call that
  // only the master may send is ignored, with a log line, from anyone else.
  void onRpc(const std::string& method, CallHandler handler, From from = From::Anyone) {
    handlers_[method] = {std::move(handler), from};
  }
  bool rpc(const std::string& method, CallTarget target, std::vector<Value> args = {}, PeerNumber targetPeer = 0);
  bool removeBufferedCalls();
  bool transferOwnership(PeerNumber owner);

  // The state stream: the owner writes it at the send rate, every other peer reads it.
  void setStream(StreamWriter writer, StreamReader reader) {
    writer_ = std::move(writer);
    reader_ = std::move(reader);
  }
  // Sends the object's position and rotation with the stream and smooths them on receivers.
  bool syncTransform = false;
  // Whether the view has anything to stream.
  bool streams() const { return syncTransform || static_cast<bool>(writer_); }
  // As if this placement had just been received: the object goes there at
  // once and smoothing starts from it (no glide from where it was).
  void resetPlacement(glm::vec3 position, glm::quat rotation);
  // The data its creator gave the network instantiation.
  const std::vector<Value>& instantiationData() const { return data_; }
  // How fast a receiver closes on the last received placement (per second).
  float smoothing = 12.0f;

  void onEnabled() override;
  void onDestroyed() override;

  // ---- used by the network system ----
  void assignId(ViewId id) { viewId_ = id; }
  void setInstantiationData(std::vector<Value> data) { data_ = std::move(data); }
  void deliverCall(const IncomingCall& call);
  std::vector<Value> writeState();
  void readState(const std::vector<Value>& payload);
  void smooth(float dt);

 private:
  struct Handler {
    CallHandler run;
    From from = From::Anyone;
  };
  ViewId viewId_ = 0;
  std::map<std::string, Handler> handlers_;
  std::vector<Value> data_;
  StreamWriter writer_;
  StreamReader reader_;
  bool hasTarget_ = false;
  glm::vec3 targetPosition_{0};
  glm::quat targetRotation_{1, 0, 0, 0};
};

}  // namespace net

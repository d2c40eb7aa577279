#pragma once
// Offline mode as a transport: the room server core runs inside this
// connection, behind the loopback, and every packet reaches it and its
// answers come back within the call that sent it. Offline play runs the same
// client and server code as online play, with no delay, so the one peer
// hears at once of everything it does.

#include <functional>
#include <memory>

#include "engine/log.h"
#include "net/loopback.h"
#include "net/server/server_core.h"
#include "net/transport.h"

namespace net {

class OfflineTransport : public ClientTransport {
 public:
  // The room a random join makes, there being no other to join.
  static constexpr const char* kRoomName = "offline room";

  // `clock` is the client's own clock (seconds). The server keeps the same
  // time, so the shared clock reads the local one from the room's start.
  explicit OfflineTransport(std::function<double()> clock);
  ~OfflineTransport() override;
  OfflineTransport(const OfflineTransport&) = delete;
  OfflineTransport& operator=(const OfflineTransport&) = delete;

  void open() override;
  void send(Channel channel, Packet packet) override;
  void close() override;
  bool poll(TransportEvent& out) override { return end_->poll(out); }
  bool deliversAtOnce() const override { return true; }

 private:
  // Moves what was just sent through the server and its answers back.
  void deliver();

  std::function<double()> clock_;
  engine::Log serverLog_;  // the server's own lines; offline, they concern nobody
  server::ServerCore core_;
  LoopbackNetwork network_;
  std::unique_ptr<ClientTransport> end_;  // last, so it goes before the server it talks to
};

}  // namespace net

#pragma once
// One host world's connection to its shard's core, in this process: a queue
// each way under one lock, no socket. The world's thread sends and polls
// through HostTransport; the shard's relay thread takes what was sent and
// delivers the core's answers (HostRelay). Everything arrives, in order, so
// the fences and marks that order domains over a real link are met already.

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "net/transport.h"

namespace server {

class HostLink {
 public:
  // What the world did, as the relay takes it.
  struct Sent {
    enum class Kind { Open, Packet, Close };
    Kind kind = Kind::Packet;
    net::Channel channel = net::Channel::Reliable;
    net::Packet packet;
  };

  // The world's side.
  void send(Sent sent);
  bool poll(net::TransportEvent& out);

  // The relay's side.
  void takeSent(std::vector<Sent>& out);
  void deliver(net::TransportEvent event);

 private:
  std::mutex mutex_;
  std::deque<Sent> up_;
  std::deque<net::TransportEvent> down_;
};

// The host world's end: what its room client speaks through.
class HostTransport : public net::ClientTransport {
 public:
  explicit HostTransport(std::shared_ptr<HostLink> link) : link_(std::move(link)) {}
  ~HostTransport() override { close(); }
  void open() override;
  void send(net::Channel channel, net::Packet packet) override;
  void close() override;
  bool poll(net::TransportEvent& out) override;

 private:
  std::shared_ptr<HostLink> link_;
  bool open_ = false;
};

}  // namespace server

#pragma once
// The server core with nothing around it: connections are numbers, messages
// go in encoded and come out decoded, so a test reads exactly what each
// connection was sent.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "engine/log.h"
#include "net/protocol.h"
#include "net/server/server_core.h"

namespace server::testing {

class CoreHarness {
 public:
  explicit CoreHarness(Limits limits = {}) : core(log, limits) {}

  engine::Log log;
  ServerCore core;
  std::map<ConnectionId, std::vector<net::Event>> inbox;
  std::set<ConnectionId> dropped;

  // A greeted connection; each comes from a host of its own unless `address` says otherwise.
  ConnectionId connect(const std::string& nickname, const std::string& address = {}) {
    const ConnectionId conn = next_++;
    core.connected(conn, address.empty() ? "host-" + std::to_string(conn) : address);
    send(conn, net::op::Hello{net::kProtocolVersion, nickname});
    return conn;
  }
  ConnectionId nextConnection() const { return next_; }
  ConnectionId skipConnection() { return next_++; }
  void sendBytes(ConnectionId conn, const net::Bytes& bytes, net::Channel channel = net::Channel::Reliable) {
    core.received(conn, channel, bytes);
    pump();
  }
  void send(ConnectionId conn, const net::Operation& op, net::Channel channel = net::Channel::Reliable) {
    net::Bytes bytes;
    ASSERT_TRUE(net::encode(op, bytes));
    sendBytes(conn, bytes, channel);
  }
  void pump() {
    std::vector<net::Outgoing> out;
    core.takeOutgoing(out);
    for (const net::Outgoing& o : out) {
      if (o.disconnect) {
        dropped.insert(o.to);
        continue;
      }
      if (o.isFence() || o.isMark()) continue;  // orders delivery only
      net::Event e;
      std::string error;
      ASSERT_TRUE(net::decode(*o.packet, e, &error)) << error;
      inbox[o.to].push_back(std::move(e));
    }
    ASSERT_EQ(core.checkInvariants(), "");
  }
  // Events of type E sent to `conn` since the last take, removed from the inbox.
  template <class E>
  std::vector<E> take(ConnectionId conn) {
    std::vector<E> found;
    auto& list = inbox[conn];
    for (auto it = list.begin(); it != list.end();) {
      if (auto* e = std::get_if<E>(&*it)) {
        found.push_back(std::move(*e));
        it = list.erase(it);
      } else {
        ++it;
      }
    }
    return found;
  }
  // Makes a room named `name` with `conn` in it (peer 1, the master).
  void create(ConnectionId conn, const std::string& name, net::RoomOptions options = {}) {
    send(conn, net::op::CreateRoom{name, options, {}, {}});
  }
  void clear() { inbox.clear(); }

 private:
  ConnectionId next_ = 1;
};

}  // namespace server::testing

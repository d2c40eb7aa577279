#include "net/loopback.h"

#include <deque>
#include <map>

#include "engine/splitmix.h"

namespace net {

namespace {

struct InFlight {
  enum class Kind { Connect, Data, Disconnect };
  Kind kind = Kind::Data;
  Channel channel = Channel::Reliable;
  Packet packet;
  uint64_t dueFrame = 0;
  double dueTime = 0.0;
  const char* reason = "disconnected by server";  // Disconnect towards a client
};

struct Link {
  std::string address;
  std::deque<InFlight> toServer;
  std::deque<InFlight> toClient;
  std::deque<TransportEvent> inbox;  // delivered, waiting for the client's poll
  bool opened = false;
  bool connected = false;     // the client has heard Connected
  bool serverKnows = false;   // the server has heard connected()
  bool closed = false;        // no more traffic either way
};

}  // namespace

struct LoopbackNetwork::Hub {
  PacketServer& server;
  LoopbackOptions options;
  uint64_t frame = 0;
  double now = 0.0;
  uint64_t rng;
  ConnectionId nextId = 1;
  std::map<ConnectionId, Link> links;
  std::vector<Outgoing> outgoing;

  Hub(PacketServer& s, const LoopbackOptions& o) : server(s), options(o), rng(o.seed) {}

  InFlight schedule(InFlight item) const {
    item.dueFrame = frame + static_cast<uint64_t>(options.delayFrames > 0 ? options.delayFrames : 0);
    item.dueTime = now + options.delaySeconds;
    return item;
  }
  bool due(const InFlight& item) const { return item.dueFrame <= frame && item.dueTime <= now + 1e-9; }

  // A seeded coin for lost unreliable packets: the top 53 bits as a fraction of 1.
  bool lose(Channel channel) {
    if (channel != Channel::Unreliable || options.unreliableLoss <= 0.0) return false;
    return static_cast<double>(engine::splitmix64(rng) >> 11) / 9007199254740992.0 < options.unreliableLoss;
  }

  void deliverToServer(ConnectionId id, Link& link);
  void routeOutgoing();
  void deliverToClient(Link& link);
};

void LoopbackNetwork::Hub::deliverToServer(ConnectionId id, Link& link) {
  while (!link.toServer.empty() && due(link.toServer.front())) {
    InFlight item = std::move(link.toServer.front());
    link.toServer.pop_front();
    switch (item.kind) {
      case InFlight::Kind::Connect:
        link.serverKnows = true;
        server.connected(id, link.address);
        link.toClient.push_back(schedule({InFlight::Kind::Connect, Channel::Reliable, nullptr}));
        break;
      case InFlight::Kind::Data:
        if (link.serverKnows) server.received(id, item.channel, *item.packet);
        break;
      case InFlight::Kind::Disconnect:
        if (link.serverKnows) server.disconnected(id);
        link.serverKnows = false;
        break;
    }
  }
}

void LoopbackNetwork::Hub::routeOutgoing() {
  outgoing.clear();
  server.takeOutgoing(outgoing);
  for (Outgoing& o : outgoing) {
    auto it = links.find(o.to);
    if (it == links.end() || !it->second.serverKnows) continue;
    Link& link = it->second;
    if (o.disconnect) {
      link.serverKnows = false;  // the server has let go; later client packets go nowhere
      link.toClient.push_back(schedule({InFlight::Kind::Disconnect, Channel::Reliable, nullptr}));
    } else if (!lose(o.channel)) {
      link.toClient.push_back(schedule({InFlight::Kind::Data, o.channel, o.packet}));
    }
  }
}

void LoopbackNetwork::Hub::deliverToClient(Link& link) {
  while (!link.toClient.empty() && due(link.toClient.front())) {
    InFlight item = std::move(link.toClient.front());
    link.toClient.pop_front();
    if (link.closed) continue;
    switch (item.kind) {
      case InFlight::Kind::Connect:
        link.connected = true;
        link.inbox.push_back({TransportEvent::Kind::Connected, Channel::Reliable, nullptr, {}});
        break;
      case InFlight::Kind::Data:
        link.inbox.push_back({TransportEvent::Kind::Received, item.channel, item.packet, {}});
        break;
      case InFlight::Kind::Disconnect:
        link.inbox.push_back({TransportEvent::Kind::Disconnected, Channel::Reliable, nullptr, item.reason});
        link.closed = true;
        link.connected = false;
        break;
    }
  }
}

namespace {

class LoopbackClient : public ClientTransport {
 public:
  LoopbackClient(std::shared_ptr<LoopbackNetwork::Hub> hub, ConnectionId id) : hub_(std::move(hub)), id_(id) {}
  ~LoopbackClient() override { close(); }

  void open() override {
    Link& l = link();
    if (l.opened) return;
    l.opened = true;
    l.toServer.push_back(hub_->schedule({InFlight::Kind::Connect, Channel::Reliable, nullptr}));
  }
  void send(Channel channel, Packet packet) override {
    Link& l = link();
    if (!l.connected || l.closed || !packet || hub_->lose(channel)) return;
    l.toServer.push_back(hub_->schedule({InFlight::Kind::Data, channel, std::move(packet)}));
  }
  void close() override {
    Link& l = link();
    if (l.opened && !l.closed) l.toServer.push_back(hub_->schedule({InFlight::Kind::Disconnect, Channel::Reliable, nullptr}));
    l.closed = true;
    l.connected = false;
    l.inbox.clear();
  }
  bool poll(TransportEvent& out) override {
    Link& l = link();
    if (l.inbox.empty()) return false;
    out = std::move(l.inbox.front());
    l.inbox.pop_front();
    return true;
  }

 private:
  Link& link() { return hub_->links[id_]; }
  std::shared_ptr<LoopbackNetwork::Hub> hub_;
  ConnectionId id_;
};

}  // namespace

LoopbackNetwork::LoopbackNetwork(PacketServer& server, LoopbackOptions options)
    : hub_(std::make_shared<Hub>(server, options)) {}

LoopbackNetwork::~LoopbackNetwork() = default;

std::unique_ptr<ClientTransport> LoopbackNetwork::makeClient(std::string address) {
  const ConnectionId id = hub_->nextId++;
  hub_->links[id].address = address.empty() ? "loopback-" + std::to_string(id) : std::move(address);
  return std::make_unique<LoopbackClient>(hub_, id);
}

void LoopbackNetwork::step(double dt) {
  Hub& h = *hub_;
  h.frame += 1;
  h.now += dt;
  h.server.tick(h.now);
  for (auto& [id, link] : h.links) h.deliverToServer(id, link);
  h.routeOutgoing();
  for (auto& [id, link] : h.links) h.deliverToClient(link);
}

double LoopbackNetwork::now() const { return hub_->now; }
uint64_t LoopbackNetwork::frame() const { return hub_->frame; }
void LoopbackNetwork::setOptions(const LoopbackOptions& options) { hub_->options = options; }
ConnectionId LoopbackNetwork::lastConnectionId() const { return hub_->nextId - 1; }

void LoopbackNetwork::cut(ConnectionId conn) {
  auto it = hub_->links.find(conn);
  if (it == hub_->links.end() || it->second.closed) return;
  Link& link = it->second;
  link.toServer.push_back(hub_->schedule({InFlight::Kind::Disconnect, Channel::Reliable, nullptr}));
  InFlight lost{InFlight::Kind::Disconnect, Channel::Reliable, nullptr};
  lost.reason = "connection lost";
  link.toClient.push_back(hub_->schedule(lost));
  link.connected = false;  // nothing more goes out from the client
}

}  // namespace net

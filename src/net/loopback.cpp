#include "net/loopback.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <iterator>
#include <map>
#include <optional>

#include "engine/splitmix.h"
#include "net/retransmission.h"

namespace net {

namespace {

struct InFlight {
  enum class Kind { Connect, Data, Disconnect };
  Kind kind = Kind::Data;
  Channel channel = Channel::Reliable;
  Packet packet;
  const char* reason = "disconnected by server";  // Disconnect towards a client
  uint64_t dueFrame = 0;
  double dueTime = 0.0;
  uint64_t order = 0;     // send order over the whole network: ties go to the earlier send
  uint64_t sequence = 0;  // unreliable only: its place among its direction's unreliable packets

  bool reliable() const { return kind != Kind::Data || channel.isReliable(); }
  Domain domain() const { return kind == Kind::Data ? channel.domain : kRoomDomain; }
};

InFlight item(InFlight::Kind kind, Channel channel = Channel::Reliable, Packet packet = nullptr) {
  InFlight i;
  i.kind = kind;
  i.channel = channel;
  i.packet = std::move(packet);
  return i;
}

// The sending side's estimate of the round trip, updated from each
// acknowledgement as ENet updates it (enet_protocol_handle_acknowledge):
// the first sample sets it, with half of it as the variance; then the mean
// moves an eighth and the variance a quarter of the way to each sample.
// Before any sample it is ENet's default, 500 ms.
struct RoundTripEstimate {
  double mean = 0.5;
  double variance = 0.0;
  bool sampled = false;

  void add(double sample) {
    if (!sampled) {
      mean = sample;
      variance = sample / 2;
      sampled = true;
      return;
    }
    variance -= variance / 4;
    variance += std::abs(sample - mean) / 4;
    mean += (sample - mean) / 8;
  }
  static uint32_t ms(double seconds) { return static_cast<uint32_t>(std::max(0.0, seconds) * 1000.0 + 0.5); }
  double firstWait() const { return RetransmissionPolicy::firstWaitMs(ms(mean), ms(variance)) / 1000.0; }
  // The wait after `losses` losses in a row: doubled each time, held to our cap.
  double wait(uint32_t losses) const {
    const uint32_t first = RetransmissionPolicy::firstWaitMs(ms(mean), ms(variance));
    return RetransmissionPolicy::waitMs(first, RetransmissionPolicy::capMs(ms(mean), ms(variance)), losses) / 1000.0;
  }
};

// One reliable ordering domain of one direction.
struct DomainLane {
  std::deque<InFlight> queue;  // due times never decrease: the domain keeps its order
  uint64_t lastFrame = 0;
  double lastTime = 0.0;   // when the last packet sent in it arrives
  double heldUntil = 0.0;  // a fence: nothing later in it is delivered before this
};

// One direction of one connection.
struct Direction {
  std::array<DomainLane, kDomainCount> lanes;
  std::vector<InFlight> unreliable;  // any order; late ones are dropped on arrival
  uint64_t nextSequence = 1;
  uint64_t newestDelivered = 0;
  RoundTripEstimate estimate;
  std::vector<std::pair<double, double>> samples;  // (when the sender hears the acknowledgement, round trip)
  std::array<int, kChannelCount> loseNext{};  // sends lost whatever the loss rate, by channel id (loseNext)

  // The acknowledgements that have come back by `now`, in the order they came.
  void takeSamples(double now) {
    std::sort(samples.begin(), samples.end());
    size_t n = 0;
    while (n < samples.size() && samples[n].first <= now + 1e-9) estimate.add(samples[n++].second);
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
  }
};

struct Link {
  std::string address;  // the machine the server sees the client come from
  Direction toServer;
  Direction toClient;
  std::deque<TransportEvent> inbox;  // delivered, waiting for the client's poll
  std::optional<LinkPair> own;       // conditions of this link alone
  bool opened = false;
  bool connected = false;     // the client has heard Connected
  bool serverKnows = false;   // the server has heard connected()
  bool closed = false;        // no more traffic either way
  std::map<uint32_t, std::array<double, kDomainCount>> marks;  // towards the client: how far each domain had got
};

}  // namespace

struct LoopbackNetwork::Hub {
  PacketServer& server;
  LoopbackOptions options;
  uint64_t frame = 0;
  double now = 0.0;
  uint64_t rng;
  uint64_t nextOrder = 1;
  ConnectionId nextId = 1;
  std::map<ConnectionId, Link> links;
  std::vector<Outgoing> outgoing;

  Hub(PacketServer& s, const LoopbackOptions& o) : server(s), options(o), rng(o.seed) {}

  const LinkPair& conditions(const Link& link) const { return link.own ? *link.own : options.link; }

  // A seeded draw in [0, 1): the top 53 bits as a fraction.
  double draw() { return static_cast<double>(engine::splitmix64(rng) >> 11) / 9007199254740992.0; }
  bool lost(double chance) { return chance > 0.0 && draw() < chance; }
  bool lost(Direction& dir, const InFlight& i, double chance) {
    int& forced = dir.loseNext[channelId(i.kind == InFlight::Kind::Data ? i.channel : Channel::Reliable)];
    if (forced > 0) return --forced, true;
    return lost(chance);
  }
  // ENet gives a peer up long before this many sends of one packet; a loss
  // rate of 1 must not make a reliable send loop for ever.
  static constexpr uint32_t kMostSends = 64;

  void send(Link& link, bool towardsServer, InFlight i);
  void fence(Link& link, const Outgoing& o);
  void mark(Link& link, const Outgoing& o);
  void takeDue(Direction& dir, std::vector<InFlight>& due);
  void deliverToServer(ConnectionId id, Link& link);
  void routeOutgoing();
  void deliverToClient(Link& link);
};

// Puts a packet on its way, or loses it. A reliable one is never lost: each
// lost send costs a retransmission wait, and it cannot overtake the one
// before it in its domain. Its acknowledgement comes back over the other
// direction (its latency and half its jitter) and feeds the sender's estimate.
void LoopbackNetwork::Hub::send(Link& link, bool towardsServer, InFlight i) {
  const LinkPair& pair = conditions(link);
  const LinkConditions& c = towardsServer ? pair.up : pair.down;
  const LinkConditions& back = towardsServer ? pair.down : pair.up;
  Direction& dir = towardsServer ? link.toServer : link.toClient;
  i.order = nextOrder++;
  i.dueFrame = frame + static_cast<uint64_t>(std::max(options.delayFrames, 0));
  if (!i.reliable()) {
    if (lost(dir, i, c.loss)) return;
    i.dueTime = now + c.latency + (c.jitter > 0.0 ? c.jitter * draw() : 0.0);
    i.sequence = dir.nextSequence++;
    dir.unreliable.push_back(std::move(i));
    return;
  }
  DomainLane& lane = dir.lanes[i.domain()];
  dir.takeSamples(now);
  double sentAt = now;
  for (uint32_t losses = 0; losses + 1 < kMostSends && lost(dir, i, c.loss); ++losses) sentAt += dir.estimate.wait(losses);
  const double arrives = sentAt + c.latency + (c.jitter > 0.0 ? c.jitter * draw() : 0.0);
  dir.samples.push_back({arrives + back.latency + back.jitter / 2, arrives + back.latency + back.jitter / 2 - sentAt});
  i.dueTime = arrives;
  if (i.kind == InFlight::Kind::Disconnect) {
    // A goodbye goes after everything queued, in every domain.
    for (const DomainLane& other : dir.lanes) {
      i.dueFrame = std::max(i.dueFrame, other.lastFrame);
      i.dueTime = std::max(i.dueTime, other.lastTime);
    }
  }
  i.dueFrame = std::max(i.dueFrame, lane.lastFrame);
  i.dueTime = std::max({i.dueTime, lane.lastTime, lane.heldUntil});
  lane.lastFrame = i.dueFrame;
  lane.lastTime = i.dueTime;
  lane.queue.push_back(std::move(i));
}

// A fence towards one client: its end holds what follows in the held-back
// domains until the last packet sent so far (or by the mark) in each
// waited-on domain is there.
void LoopbackNetwork::Hub::fence(Link& link, const Outgoing& o) {
  Direction& dir = link.toClient;
  std::array<double, kDomainCount> reached{};
  if (o.mark != 0) {
    auto it = link.marks.find(o.mark);
    if (it == link.marks.end()) return;
    reached = it->second;
  } else {
    for (Domain d = 0; d < kDomainCount; ++d) reached[d] = dir.lanes[d].lastTime;
  }
  double after = 0.0;
  for (Domain d = 0; d < kDomainCount; ++d)
    if (o.waitOn & domainBit(d)) after = std::max(after, reached[d]);
  for (Domain d = 0; d < kDomainCount; ++d)
    if (o.holdBack & domainBit(d)) dir.lanes[d].heldUntil = std::max(dir.lanes[d].heldUntil, after);
}

void LoopbackNetwork::Hub::mark(Link& link, const Outgoing& o) {
  if (o.markAction == Outgoing::MarkAction::Forget) {
    link.marks.erase(o.mark);
    return;
  }
  auto& reached = link.marks[o.mark];
  for (Domain d = 0; d < kDomainCount; ++d) reached[d] = link.toClient.lanes[d].lastTime;
}

// What has arrived by now, in arrival order; a sequenced packet that arrives
// after a newer one of its direction is dropped.
void LoopbackNetwork::Hub::takeDue(Direction& dir, std::vector<InFlight>& due) {
  due.clear();
  auto isDue = [this](const InFlight& i) { return i.dueFrame <= frame && i.dueTime <= now + 1e-9; };
  for (DomainLane& lane : dir.lanes) {
    while (!lane.queue.empty() && isDue(lane.queue.front())) {
      due.push_back(std::move(lane.queue.front()));
      lane.queue.pop_front();
    }
  }
  auto arrived = std::stable_partition(dir.unreliable.begin(), dir.unreliable.end(),
                                       [&](const InFlight& i) { return !isDue(i); });
  std::move(arrived, dir.unreliable.end(), std::back_inserter(due));
  dir.unreliable.erase(arrived, dir.unreliable.end());
  std::stable_sort(due.begin(), due.end(), [](const InFlight& a, const InFlight& b) {
    return a.dueTime != b.dueTime ? a.dueTime < b.dueTime : a.order < b.order;
  });
  std::erase_if(due, [&dir](const InFlight& i) {
    if (i.reliable()) return false;
    if (i.sequence < dir.newestDelivered) return true;
    dir.newestDelivered = i.sequence;
    return false;
  });
}

void LoopbackNetwork::Hub::deliverToServer(ConnectionId id, Link& link) {
  std::vector<InFlight> due;
  takeDue(link.toServer, due);
  for (InFlight& i : due) {
    switch (i.kind) {
      case InFlight::Kind::Connect:
        link.serverKnows = true;
        server.connected(id, link.address);
        send(link, false, item(InFlight::Kind::Connect));
        break;
      case InFlight::Kind::Data:
        if (link.serverKnows) server.received(id, i.channel, *i.packet);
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
      send(link, false, item(InFlight::Kind::Disconnect));
    } else if (o.isFence()) {
      fence(link, o);
    } else if (o.isMark()) {
      mark(link, o);
    } else if (o.packet) {
      send(link, false, item(InFlight::Kind::Data, o.channel, o.packet));
    }
  }
}

void LoopbackNetwork::Hub::deliverToClient(Link& link) {
  std::vector<InFlight> due;
  takeDue(link.toClient, due);
  for (InFlight& i : due) {
    if (link.closed) continue;
    switch (i.kind) {
      case InFlight::Kind::Connect:
        link.connected = true;
        link.inbox.push_back({TransportEvent::Kind::Connected, Channel::Reliable, nullptr, {}});
        break;
      case InFlight::Kind::Data:
        link.inbox.push_back({TransportEvent::Kind::Received, i.channel, i.packet, {}});
        break;
      case InFlight::Kind::Disconnect:
        link.inbox.push_back({TransportEvent::Kind::Disconnected, Channel::Reliable, nullptr, i.reason});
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
    hub_->send(l, true, item(InFlight::Kind::Connect));
  }
  void send(Channel channel, Packet packet) override {
    Link& l = link();
    if (!l.connected || l.closed || !packet) return;
    hub_->send(l, true, item(InFlight::Kind::Data, channel, std::move(packet)));
  }
  void close() override {
    Link& l = link();
    if (l.opened && !l.closed) hub_->send(l, true, item(InFlight::Kind::Disconnect));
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
ConnectionId LoopbackNetwork::lastConnectionId() const { return hub_->nextId - 1; }

// The seed stays: a run that changes its conditions part way is still one seeded run.
void LoopbackNetwork::setOptions(const LoopbackOptions& options) {
  const uint64_t rng = hub_->rng;
  hub_->options = options;
  hub_->rng = rng;
}

void LoopbackNetwork::setLink(ConnectionId conn, const LinkPair& link) { hub_->links[conn].own = link; }

void LoopbackNetwork::loseNext(ConnectionId conn, bool towardsServer, Channel channel, int sends) {
  Link& link = hub_->links[conn];
  (towardsServer ? link.toServer : link.toClient).loseNext[channelId(channel)] += std::max(sends, 0);
}

void LoopbackNetwork::cut(ConnectionId conn) {
  auto it = hub_->links.find(conn);
  if (it == hub_->links.end() || it->second.closed) return;
  Link& link = it->second;
  hub_->send(link, true, item(InFlight::Kind::Disconnect));
  InFlight lost = item(InFlight::Kind::Disconnect);
  lost.reason = "connection lost";
  hub_->send(link, false, std::move(lost));
  link.connected = false;  // nothing more goes out from the client
}

}  // namespace net

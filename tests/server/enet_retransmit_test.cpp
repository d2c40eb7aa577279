// ENet itself, on a real pair of hosts over 127.0.0.1, with the receiving
// host's intercept throwing away chosen datagrams: how long ENet waits before
// it sends a lost reliable packet again, and what our bound makes of it
// (net::boundRetransmissionWaits). This is what the loopback transport's
// model of retransmission (RetransmissionPolicy) was checked against.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "net/enet_support.h"
#include "net/retransmission.h"

namespace {

constexpr uint8_t kMarker[] = {0xDE, 0xAD, 0xBE, 0xEF};

// What the intercept of the receiving host does; one pair at a time.
struct Dropper {
  int dropsLeft = 0;         // datagrams carrying the marked packet still to throw away
  bool dropEverything = false;
  std::vector<uint32_t> seenAt;  // ENet's clock at each arrival of the marked packet
};
Dropper* dropper = nullptr;

// Whether a datagram carries a reliable send whose data starts with kMarker.
bool carriesMarker(const uint8_t* data, size_t length) {
  if (length < 2) return false;
  uint16_t peerField = 0;
  std::memcpy(&peerField, data, 2);
  peerField = ENET_NET_TO_HOST_16(peerField);
  size_t at = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : 2;
  while (at + sizeof(ENetProtocolCommandHeader) <= length) {
    const uint8_t kind = data[at] & ENET_PROTOCOL_COMMAND_MASK;
    const size_t size = kind < ENET_PROTOCOL_COMMAND_COUNT ? enet_protocol_command_size(data[at]) : 0;
    if (size == 0 || at + size > length) return false;
    size_t payload = 0;
    if (kind == ENET_PROTOCOL_COMMAND_SEND_RELIABLE) {
      uint16_t n = 0;
      std::memcpy(&n, data + at + offsetof(ENetProtocolSendReliable, dataLength), 2);
      payload = ENET_NET_TO_HOST_16(n);
      if (at + size + sizeof kMarker <= length && std::memcmp(data + at + size, kMarker, sizeof kMarker) == 0) return true;
    } else if (kind == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE || kind == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED ||
               kind == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT || kind == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT) {
      return false;  // not sent in these tests
    }
    at += size + payload;
  }
  return false;
}

int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*) {
  if (!dropper) return 0;
  if (dropper->dropEverything) return 1;
  if (!carriesMarker(host->receivedData, host->receivedDataLength)) return 0;
  dropper->seenAt.push_back(enet_time_get());
  if (dropper->dropsLeft <= 0) return 0;
  --dropper->dropsLeft;
  return 1;
}

// A sending host and a receiving one, serviced in turn every `everyMs`
// (the round trip ENet sees grows with it); the sender's waits are bounded
// after each of its services when asked.
struct Pair {
  ENetHost* sender = nullptr;
  ENetHost* receiver = nullptr;
  ENetPeer* toReceiver = nullptr;
  bool bounded = false;
  int everyMs = 2;
  bool senderLostPeer = false;
  Dropper drops;

  explicit Pair(bool bound, int serviceEveryMs = 2) : bounded(bound), everyMs(serviceEveryMs) {
    net::startEnet();
    ENetAddress any{};
    enet_address_set_host_ip(&any, "127.0.0.1");
    any.port = 0;
    receiver = enet_host_create(&any, 4, 2, 0, 0);
    ENetAddress at{};
    enet_socket_get_address(receiver->socket, &at);
    enet_address_set_host_ip(&at, "127.0.0.1");
    sender = enet_host_create(nullptr, 1, 2, 0, 0);
    receiver->intercept = intercept;
    dropper = &drops;
    toReceiver = enet_host_connect(sender, &at, 2, 0);
  }
  ~Pair() {
    dropper = nullptr;
    enet_host_destroy(sender);
    enet_host_destroy(receiver);
  }
  void service(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      ENetEvent e;
      while (enet_host_service(sender, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) senderLostPeer = true;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
      if (bounded) net::boundRetransmissionWaits(sender);
      while (enet_host_service(receiver, &e, 0) > 0)
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
  }
  void sendMarked() {
    std::vector<uint8_t> bytes(kMarker, kMarker + sizeof kMarker);
    bytes.resize(32, 0);
    enet_peer_send(toReceiver, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(sender);
  }
  std::vector<uint32_t> gaps() const {
    std::vector<uint32_t> g;
    for (size_t i = 1; i < drops.seenAt.size(); ++i) g.push_back(drops.seenAt[i] - drops.seenAt[i - 1]);
    return g;
  }
};

// The ENet of Debian's package, measured: the first wait is about the
// round-trip estimate plus four variances, and each loss doubles it.
TEST(EnetRetransmission, EnetDoublesTheWaitOfAPacketLostAgainAndAgain) {
  Pair p(false);
  p.service(1.0);  // connected, and a few pings have set the estimate
  ASSERT_EQ(p.toReceiver->state, ENET_PEER_STATE_CONNECTED);
  const uint32_t first = net::RetransmissionPolicy::firstWaitMs(p.toReceiver->roundTripTime, p.toReceiver->roundTripTimeVariance);
  p.drops.dropsLeft = 6;
  p.sendMarked();
  p.service(4.0);
  const std::vector<uint32_t> gaps = p.gaps();
  ASSERT_EQ(gaps.size(), 6u) << "six losses, then it arrived";
  EXPECT_NEAR(gaps[0], first, 15.0 + first / 2.0) << "the first wait is ENet's estimate";
  for (size_t i = 1; i < gaps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "wait " << i);
    EXPECT_NEAR(static_cast<double>(gaps[i]), 2.0 * gaps[i - 1], 12.0 + 0.1 * gaps[i - 1]) << "doubled";
  }
}

// With our bound after each service the doubling stops at the cap (the
// estimate here is a few milliseconds, so the cap is the 200 ms floor).
TEST(EnetRetransmission, TheBoundHoldsEachWaitToTheCap) {
  Pair p(true);
  p.service(1.0);
  ASSERT_EQ(p.toReceiver->state, ENET_PEER_STATE_CONNECTED);
  const uint32_t cap = net::RetransmissionPolicy::capMs(p.toReceiver->roundTripTime, p.toReceiver->roundTripTimeVariance);
  p.drops.dropsLeft = 8;
  p.sendMarked();
  p.service(4.0);
  const std::vector<uint32_t> gaps = p.gaps();
  ASSERT_EQ(gaps.size(), 8u);
  uint32_t total = 0;
  for (size_t i = 0; i < gaps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "wait " << i);
    EXPECT_LE(gaps[i], cap + 15) << "at most the cap, give or take a service";
    total += gaps[i];
  }
  EXPECT_GE(gaps.back(), cap - 15) << "the last waits are the cap itself";
  EXPECT_LT(total, 8 * (cap + 15));  // ENet alone: more than 255 first waits
}

// A peer that answers nothing any more is still given up: after as many
// unanswered sends as ENet makes and at least timeoutMinimum, not only at
// timeoutMaximum as it would be if the capped wait never reached its limit.
// Serviced every 25 ms, ENet's first wait is some 100 ms, so its limit (32
// of them) lies far above the 200 ms cap.
TEST(EnetRetransmission, APeerThatAnswersNothingIsStillGivenUpWithTheBound) {
  Pair p(true, 25);
  p.service(1.5);
  ASSERT_EQ(p.toReceiver->state, ENET_PEER_STATE_CONNECTED);
  const uint32_t first = net::RetransmissionPolicy::firstWaitMs(p.toReceiver->roundTripTime, p.toReceiver->roundTripTimeVariance);
  const uint32_t cap = net::RetransmissionPolicy::capMs(p.toReceiver->roundTripTime, p.toReceiver->roundTripTimeVariance);
  ASSERT_GT(ENET_PEER_TIMEOUT_LIMIT * first, 4 * cap) << "ENet's limit must lie above the cap for this to tell";
  constexpr uint32_t kMinimumMs = 1000, kMaximumMs = 8000;
  enet_peer_timeout(p.toReceiver, ENET_PEER_TIMEOUT_LIMIT, kMinimumMs, kMaximumMs);
  p.drops.dropEverything = true;
  const uint32_t start = enet_time_get();
  p.sendMarked();
  uint32_t lostAfter = 0;
  while (!p.senderLostPeer && enet_time_get() - start < kMaximumMs + 2000) p.service(0.05);
  lostAfter = enet_time_get() - start;
  ASSERT_TRUE(p.senderLostPeer);
  EXPECT_GE(lostAfter, kMinimumMs);
  EXPECT_LT(lostAfter, kMaximumMs / 2) << "given up by the count of sends, not by the longest silence";
  EXPECT_LT(lostAfter, first + 6 * cap + kMinimumMs);
}

}  // namespace

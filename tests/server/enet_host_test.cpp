// What only the ENet host can do for the core: tell it a message over the
// size cap has begun to arrive, so the sender hears why at once instead of
// timing out; and send messages as large as a room snapshot can be.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "enet_server_thread.h"
#include "raw_enet_peer.h"

namespace server {
namespace {

using testing::EnetServerThread;
using testing::RawEnetPeer;
using Clock = std::chrono::steady_clock;
namespace op = net::op;
namespace ev = net::ev;

template <class F>
bool serviceUntil(std::initializer_list<RawEnetPeer*> peers, F done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    for (RawEnetPeer* p : peers) p->service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void greet(RawEnetPeer& p) {
  ASSERT_TRUE(serviceUntil({&p}, [&] { return p.connected(); }, 5));
  p.send(op::Hello{net::kProtocolVersion, "p"});
  ASSERT_TRUE(serviceUntil({&p}, [&] { return p.last<ev::Welcome>() != nullptr; }, 5));
}

TEST(EnetHost, AMessageOverTheCapDropsItsSenderWithAReasonAtOnce) {
  EnetServerThread server;
  ASSERT_FALSE(server.failed());
  RawEnetPeer sender(server.port()), bystander(server.port());
  greet(sender);
  greet(bystander);
  const auto sent = Clock::now();
  sender.sendBytes(net::Bytes(Limits{}.maxPacketBytes + 1, 0x01));
  ASSERT_TRUE(serviceUntil({&sender, &bystander}, [&] { return sender.last<ev::Dropped>() != nullptr; }, 3));
  EXPECT_LT(Clock::now() - sent, std::chrono::seconds(1));  // ENet itself would have let it time out
  EXPECT_EQ(sender.last<ev::Dropped>()->reason, net::DropReason::Oversized);
  bystander.send(op::Ping{1.5});
  EXPECT_TRUE(serviceUntil({&bystander}, [&] { return bystander.last<ev::Pong>() != nullptr; }, 3));
  EXPECT_EQ(bystander.last<ev::Dropped>(), nullptr);
}

// A snapshot carries all room and peer values; with full rooms it is larger
// than any message a client may send, and must still go out.
TEST(EnetHost, AJoinerGetsASnapshotLargerThanAnyMessageIn) {
  Limits oneWriter;
  oneWriter.writerShare = 1.0;  // one peer fills the room's values, for brevity
  EnetServerThread server(oneWriter);
  ASSERT_FALSE(server.failed());
  RawEnetPeer maker(server.port()), joiner(server.port());
  greet(maker);
  greet(joiner);
  maker.send(op::CreateRoom{"big", {}, {}, {}});
  ASSERT_TRUE(serviceUntil({&maker}, [&] { return maker.last<ev::Joined>() != nullptr; }, 5));
  constexpr int kValues = 4;  // with the peer value, more than 32 KiB
  for (int i = 0; i < kValues; ++i)
    maker.send(op::SetRoomProps{{{"v" + std::to_string(i), net::Value::text(std::string(7000, 'v'))}}, {}});
  maker.send(op::SetPeerProps{1, {{"note", net::Value::text(std::string(7000, 'n'))}}, {}});
  ASSERT_TRUE(serviceUntil({&maker}, [&] { return maker.events.size() >= 6; }, 5));
  joiner.send(op::JoinRoom{"big", {}});
  ASSERT_TRUE(serviceUntil({&maker, &joiner}, [&] { return joiner.last<ev::Joined>() != nullptr; }, 5));
  EXPECT_EQ(joiner.last<ev::Joined>()->roomProps.size(), static_cast<size_t>(kValues));
}

// The server gathers what it relays to one peer within a send window into
// one packet per channel: a burst of calls, some too large for one datagram,
// and state updates between them still arrive each one whole, the calls in
// the order they were sent.
TEST(EnetHost, MessagesGatheredIntoOnePacketArriveInOrderAndWhole) {
  EnetServerThread server;
  ASSERT_FALSE(server.failed());
  RawEnetPeer sender(server.port()), receiver(server.port());
  greet(sender);
  greet(receiver);
  sender.send(op::CreateRoom{"burst", {}, {}, {}});
  ASSERT_TRUE(serviceUntil({&sender}, [&] { return sender.last<ev::Joined>() != nullptr; }, 5));
  receiver.send(op::JoinRoom{"burst", {}});
  ASSERT_TRUE(serviceUntil({&sender, &receiver}, [&] { return receiver.last<ev::Joined>() != nullptr; }, 5));
  constexpr int kCalls = 60;
  auto textOf = [](int i) { return std::string(i % 20 == 7 ? 3000 : 1 + i, static_cast<char>('a' + i % 26)); };
  for (int i = 0; i < kCalls; ++i) {
    sender.send(op::RemoteCall{net::CallTarget::Others, 0, {0, "Burst", {net::Value::i32(i), net::Value::text(textOf(i))}}});
    if (i % 10 == 0) sender.send(op::Stream{0, 0.5 * i, {net::Value::i16(static_cast<int16_t>(i))}}, net::Channel::Unreliable);
  }
  auto calls = [&] {
    std::vector<const ev::Call*> got;
    for (const net::Event& e : receiver.events)
      if (auto* c = std::get_if<ev::Call>(&e); c && c->method == "Burst") got.push_back(c);
    return got;
  };
  ASSERT_TRUE(serviceUntil({&sender, &receiver}, [&] { return calls().size() >= kCalls; }, 5));
  const auto got = calls();
  ASSERT_EQ(got.size(), static_cast<size_t>(kCalls));
  for (int i = 0; i < kCalls; ++i) {
    ASSERT_EQ(got[i]->args.size(), 2u);
    EXPECT_EQ(got[i]->args[0], net::Value::i32(i));
    EXPECT_EQ(got[i]->args[1], net::Value::text(textOf(i)));
  }
  for (const net::Event& e : receiver.events)
    if (auto* s = std::get_if<ev::Stream>(&e)) EXPECT_EQ(s->payload, std::vector<net::Value>{net::Value::i16(static_cast<int16_t>(s->time * 2))});
}

}  // namespace
}  // namespace server

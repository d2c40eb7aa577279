// What a shard gathers for one peer: one packet per channel per window, in
// the order sent, never held past the window or grown past a datagram, and
// a lost packet costs only its own window.
#include <gtest/gtest.h>

#include "net/batch_packet.h"
#include "net/protocol.h"
#include "server/send_window.h"

namespace server {
namespace {

constexpr uint8_t kRoomChannel = 0, kUnreliableChannel = 1, kSenderChannel = 3;
constexpr size_t kDatagram = 1200;

net::Bytes message(uint8_t tag, size_t size) { return net::Bytes(size, tag); }

// The messages of a packet as the client reads them.
std::vector<net::Bytes> messagesOf(const SendWindow::Packet& p) {
  if (!net::isBatchPacket(p.bytes)) return {p.bytes};
  std::vector<net::Bytes> out;
  const auto messages = net::splitBatch(p.bytes);
  EXPECT_TRUE(messages);
  if (messages)
    for (auto m : *messages) out.emplace_back(m.begin(), m.end());
  return out;
}

TEST(SendWindow, AWindowsMessagesGoAsOnePacketPerChannelInOrderAndWhole) {
  SendWindow window(16);
  std::vector<SendWindow::Packet> out;
  const std::vector<net::Bytes> room = {message(1, 10), message(2, 300), message(3, 1)};
  const std::vector<net::Bytes> streams = {message(4, 20), message(5, 20)};
  const std::vector<net::Bytes> sender = {message(6, 7), message(7, 8)};
  window.add(7, kRoomChannel, room[0], 0.0, kDatagram, out);
  window.add(7, kUnreliableChannel, streams[0], 1.0, kDatagram, out);
  window.add(7, kSenderChannel, sender[0], 2.0, kDatagram, out);
  window.add(7, kRoomChannel, room[1], 3.0, kDatagram, out);
  window.add(7, kUnreliableChannel, streams[1], 9.0, kDatagram, out);
  window.add(7, kRoomChannel, room[2], 12.0, kDatagram, out);
  window.add(7, kSenderChannel, sender[1], 15.0, kDatagram, out);
  window.add(8, kRoomChannel, message(9, 5), 10.0, kDatagram, out);  // another peer, its own window
  EXPECT_TRUE(out.empty());

  window.takeDue(15.5, out);
  EXPECT_TRUE(out.empty()) << "the first message has waited less than the window";
  window.takeDue(16.0, out);
  ASSERT_EQ(out.size(), 3u) << "one packet per channel used, all of the peer's at once";
  for (const auto& p : out) EXPECT_EQ(p.to, 7u);
  EXPECT_EQ(out[0].channel, kRoomChannel);
  EXPECT_EQ(messagesOf(out[0]), room);
  EXPECT_EQ(out[1].channel, kUnreliableChannel);
  EXPECT_EQ(messagesOf(out[1]), streams);
  EXPECT_EQ(out[2].channel, kSenderChannel);
  EXPECT_EQ(messagesOf(out[2]), sender);

  out.clear();
  window.takeDue(26.0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].to, 8u);
  EXPECT_TRUE(window.empty());
}

TEST(SendWindow, APacketGoesEarlyBeforeItWouldPassADatagram) {
  SendWindow window(16);
  std::vector<SendWindow::Packet> out;
  // Each message takes 31 bytes with its length; with the kind byte three fit in 100.
  for (uint8_t i = 1; i <= 4; ++i) window.add(1, kRoomChannel, message(i, 30), 0.0, 100, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].bytes.size(), 94u);
  EXPECT_EQ(messagesOf(out[0]), (std::vector<net::Bytes>{message(1, 30), message(2, 30), message(3, 30)}));
  // Too large for any packet: alone, and only after what came before it.
  window.add(1, kRoomChannel, message(5, 500), 1.0, 100, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].bytes, message(4, 30)) << "a packet of one message is that message alone";
  EXPECT_EQ(out[2].bytes, message(5, 500));
  window.add(1, kRoomChannel, message(6, 30), 2.0, 100, out);
  out.clear();
  window.takeDue(16.0, out);
  ASSERT_EQ(out.size(), 1u) << "the window runs from its first message, sent early or not";
  EXPECT_EQ(out[0].bytes, message(6, 30));
}

TEST(SendWindow, WhatWaitsForOnePeerCanGoOrBeForgottenAlone) {
  SendWindow window(16);
  std::vector<SendWindow::Packet> out;
  window.add(1, kRoomChannel, message(1, 4), 0.0, kDatagram, out);
  window.add(1, kRoomChannel, message(2, 4), 0.0, kDatagram, out);
  window.add(2, kRoomChannel, message(3, 4), 0.0, kDatagram, out);
  window.add(3, kRoomChannel, message(4, 4), 0.0, kDatagram, out);
  window.takeAll(1, out);  // before a goodbye
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].to, 1u);
  EXPECT_EQ(messagesOf(out[0]), (std::vector<net::Bytes>{message(1, 4), message(2, 4)}));
  window.forget(2);  // its queue thrown away
  out.clear();
  window.takeAll(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].to, 3u);
}

// Three windows of state updates from three senders; the second window's
// packet is lost on the way. The first and third arrive in full.
TEST(SendWindow, ALostPacketLosesOnlyItsOwnWindowsState) {
  SendWindow window(16);
  std::vector<std::vector<SendWindow::Packet>> windows(3);
  for (int w = 0; w < 3; ++w) {
    for (int sender = 1; sender <= 3; ++sender) {
      const net::ev::Stream update{
          sender, net::op::Stream{sender * net::kViewsPerPeer + 1, 0.016 * w, {net::Value::i16(static_cast<int16_t>(w))}}};
      net::Bytes bytes;
      ASSERT_TRUE(net::encode(net::Event{update}, bytes));
      window.add(5, kUnreliableChannel, bytes, 16.0 * w + sender, kDatagram, windows[w]);
    }
    window.takeDue(16.0 * w + 17.0, windows[w]);
    ASSERT_EQ(windows[w].size(), 1u);
  }
  std::vector<std::pair<int, double>> heard;  // (sender, time)
  for (int w : {0, 2}) {
    for (const net::Bytes& m : messagesOf(windows[w][0])) {
      net::Event ev;
      ASSERT_TRUE(net::decode(m, ev));
      const auto& s = std::get<net::ev::Stream>(ev);
      heard.push_back({s.sender, s.time});
    }
  }
  const std::vector<std::pair<int, double>> expected = {{1, 0.0}, {2, 0.0}, {3, 0.0}, {1, 0.032}, {2, 0.032}, {3, 0.032}};
  EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace server

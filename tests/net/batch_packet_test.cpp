// Many messages in one packet: they come out in order and whole, and a packet
// that is not a sound batch yields nothing at all.
#include <gtest/gtest.h>

#include "net/batch_packet.h"

namespace net {
namespace {

// Copies each message out of the packet, so results compare by value. A refused packet gives an
// empty list, and so nothing else does: a batch holding no message is itself refused.
std::vector<Bytes> messagesOf(const Bytes& packet) {
  std::vector<Bytes> out;
  if (auto messages = splitBatch(packet))
    for (auto m : *messages) out.emplace_back(m.begin(), m.end());
  return out;
}

TEST(BatchPacket, MessagesComeOutInOrderAndWholeWhateverTheirLength) {
  // Lengths on either side of each varint width: 1, 2 and 3 bytes.
  const std::vector<Bytes> messages = {Bytes(1, 0x01),      Bytes(127, 0x02),   Bytes(128, 0x03),
                                       Bytes(16383, 0x04),  Bytes(16384, 0x05), Bytes(3, 0xFF)};
  Bytes packet;
  startBatch(packet);
  // The one byte is the kind, 0xFE, that opens a batch.
  size_t expectedSize = 1;
  for (const Bytes& m : messages) {
    appendToBatch(packet, m);
    // An entry is its varint length and then its bytes: 127 bytes cost 128, while 128 bytes cost
    // 130.
    expectedSize += batchEntrySize(m.size());
  }
  EXPECT_EQ(packet.size(), expectedSize);
  EXPECT_EQ(messagesOf(packet), messages);
}

TEST(BatchPacket, AVarintTakesSevenBitsAByteLowFirst) {
  struct Case {
    size_t value;
    Bytes bytes;
  };
  // 300 is 2 x 128 + 44: the low seven bits, 0x2C, go first with the top bit set because more
  // follows (0xAC), then 0x02.
  const Case cases[] = {{0, {0x00}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}},
                        {16384, {0x80, 0x80, 0x01}}};
  for (const Case& c : cases) {
    Bytes out;
    appendVarint(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
    EXPECT_EQ(varintSize(c.value), c.bytes.size());
    // The reader moves this offset past what it read, so it must end at the varint's full width.
    size_t at = 0;
    EXPECT_EQ(readVarint(c.bytes, at), c.value);
    EXPECT_EQ(at, c.bytes.size());
  }
}

TEST(BatchPacket, ABrokenBatchYieldsNoMessageAtAll) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Several rows begin with a sound message, which must not come out either. The five-byte varint
  // decodes to 1 and one byte does follow it, so its width alone is what gets it refused.
  const Case cases[] = {
      {"empty", {}},
      {"the kind alone", {0xFE}},
      {"not a batch", {0x0F, 0x01, 0x01}},
      {"a length cut off", {0xFE, 0x02, 0xAA, 0xBB, 0x80}},
      {"a length past the end", {0xFE, 0x05, 0xAA, 0xBB}},
      {"a length of nothing", {0xFE, 0x01, 0xAA, 0x00}},
      {"a varint over four bytes", {0xFE, 0x81, 0x80, 0x80, 0x80, 0x00, 0xAA}},
      {"a second message cut short", {0xFE, 0x01, 0xAA, 0x03, 0xBB, 0xCC}},
  };
  for (const Case& c : cases) EXPECT_FALSE(splitBatch(c.bytes)) << c.what;
}

}  // namespace
}  // namespace net

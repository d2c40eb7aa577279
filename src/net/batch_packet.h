#pragma once
// Many messages in one packet: the server gathers what it sends to one peer
// on one channel within a send window and sends it as one, because on a busy
// server the kernel's cost per datagram, not the bytes, is what runs out.
//
// Its first byte, 0xFE, is no event's kind (nor a fence's). Then, for each
// message in the order it was sent: its length as an unsigned LEB128 varint
// (7 bits a byte, the low ones first) and its bytes, an event or a fence
// (net/fence_packet.h) exactly as it would travel alone. A packet that holds
// a single message is sent as that message alone.
//
// The reader trusts nothing: a varint longer than kMaxVarintBytes, a length of
// 0 or past the end, or trailing bytes make the whole packet unreadable, and
// none of its messages are delivered.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net/wire.h"

namespace net {

inline constexpr uint8_t kBatchPacketKind = 0xFE;
inline constexpr size_t kMaxVarintBytes = 4;  // lengths below 256 MB; a message is capped far lower

inline bool isBatchPacket(std::span<const uint8_t> bytes) { return !bytes.empty() && bytes[0] == kBatchPacketKind; }

inline size_t varintSize(size_t value) {
  size_t n = 1;
  for (; value >= 0x80; value >>= 7) ++n;
  return n;
}

inline void appendVarint(Bytes& out, size_t value) {
  for (; value >= 0x80; value >>= 7) out.push_back(static_cast<uint8_t>(value | 0x80));
  out.push_back(static_cast<uint8_t>(value));
}

// Reads a varint at `at`, moving it past; nothing when it runs off the end
// or over kMaxVarintBytes.
inline std::optional<size_t> readVarint(std::span<const uint8_t> bytes, size_t& at) {
  size_t value = 0;
  for (size_t i = 0; i < kMaxVarintBytes && at < bytes.size(); ++i) {
    const uint8_t b = bytes[at++];
    value |= static_cast<size_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) return value;
  }
  return std::nullopt;
}

// What a message adds to a batch.
inline size_t batchEntrySize(size_t messageBytes) { return varintSize(messageBytes) + messageBytes; }

// Starts a batch in `out` (emptied first).
inline void startBatch(Bytes& out) { out.assign(1, kBatchPacketKind); }

inline void appendToBatch(Bytes& batch, std::span<const uint8_t> message) {
  appendVarint(batch, message.size());
  batch.insert(batch.end(), message.begin(), message.end());
}

// The messages of a batch, in order, as views into `bytes`; nothing for
// bytes that are not a whole, sound batch.
inline std::optional<std::vector<std::span<const uint8_t>>> splitBatch(std::span<const uint8_t> bytes) {
  if (!isBatchPacket(bytes)) return std::nullopt;
  std::vector<std::span<const uint8_t>> messages;
  for (size_t at = 1; at < bytes.size();) {
    const std::optional<size_t> length = readVarint(bytes, at);
    if (!length || *length == 0 || *length > bytes.size() - at) return std::nullopt;
    messages.push_back(bytes.subspan(at, *length));
    at += *length;
  }
  if (messages.empty()) return std::nullopt;
  return messages;
}

}  // namespace net

/*
 * Walks the commands of a raw ENet datagram and keeps the largest message total its fragments
 * announce. readDatagram first takes the peer field apart, then steps from header to header, using
 * payloadLength to skip each payload. A command it cannot size ends the walk, and what was found
 * so far is still returned.
 */
#include "server/enet_datagram.h"

#include <enet/enet.h>

#include <cstring>

namespace server {

namespace {

// The peer id field that means "not yet connected" (a connect request).
constexpr uint16_t kNoPeer = ENET_PROTOCOL_MAXIMUM_PEER_ID;

template <class T>
T readAt(const uint8_t* data, size_t at) {
  // Copied out because a field in the datagram may not be aligned for its type.
  T value;
  std::memcpy(&value, data + at, sizeof value);
  return value;
}

// Bytes of payload that follow a command of this kind, read from its header.
size_t payloadLength(uint8_t kind, const uint8_t* command) {
  switch (kind) {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
      return ENET_NET_TO_HOST_16(readAt<uint16_t>(command, offsetof(ENetProtocolSendReliable, dataLength)));
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
      return ENET_NET_TO_HOST_16(readAt<uint16_t>(command, offsetof(ENetProtocolSendUnreliable, dataLength)));
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
      return ENET_NET_TO_HOST_16(readAt<uint16_t>(command, offsetof(ENetProtocolSendUnsequenced, dataLength)));
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
      return ENET_NET_TO_HOST_16(readAt<uint16_t>(command, offsetof(ENetProtocolSendFragment, dataLength)));
    default: return 0;
  }
}

}  // namespace

std::optional<DatagramFacts> readDatagram(const uint8_t* data, size_t length) {
  if (length < sizeof(uint16_t)) return std::nullopt;
  const uint16_t peerField = ENET_NET_TO_HOST_16(readAt<uint16_t>(data, 0));
  if (peerField & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return std::nullopt;
  DatagramFacts facts;
  // Flags and session bits share this field with the peer index, so both are masked off.
  facts.peerIndex = peerField & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  if (facts.peerIndex == kNoPeer) return std::nullopt;
  // The sent time is present only when its flag is set, so commands start at byte 4 or 2.
  size_t at = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : sizeof(uint16_t);
  while (at + sizeof(ENetProtocolCommandHeader) <= length) {
    const uint8_t kind = data[at] & ENET_PROTOCOL_COMMAND_MASK;
    const size_t size = kind < ENET_PROTOCOL_COMMAND_COUNT ? enet_protocol_command_size(data[at]) : 0;
    // Past this check the command's full header lies within the datagram, so the field reads below
    // stay in bounds.
    if (size == 0 || at + size > length) break;
    if (kind == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT || kind == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT) {
      const size_t total = ENET_NET_TO_HOST_32(readAt<uint32_t>(data + at, offsetof(ENetProtocolSendFragment, totalLength)));
      if (total > facts.largestMessage) facts.largestMessage = total;
    }
    // A fragment at byte 4 with 1000 payload bytes leads to 4 + 24 + 1000 = 1028; a length
    // reaching past the end just stops the loop.
    at += size + payloadLength(kind, data + at);
  }
  return facts;
}

}  // namespace server

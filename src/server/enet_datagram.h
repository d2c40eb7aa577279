#pragma once
// Reads just enough of a raw ENet datagram to see, before ENet takes it in,
// how large a message its fragments announce. ENet quietly throws away the
// fragments of a message over its cap, so the sender would never learn why
// nothing it sends arrives; seeing the announcement lets the server drop it
// with a reason instead, and keeps ENet from setting memory aside for it.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace server {

struct DatagramFacts {
  uint16_t peerIndex = 0;      // the server-side peer slot the datagram is for
  size_t largestMessage = 0;   // the largest message its fragments belong to; 0 if none
};

// Nothing for a datagram that is not one ENet would take in as plain,
// uncompressed commands for a connected peer (a connect request, a
// compressed one, a cut one): ENet judges those itself.
std::optional<DatagramFacts> readDatagram(const uint8_t* data, size_t length);

}  // namespace server

// Fuzzes the wire decoder and the batch reader: any input either fails to decode, or decodes to
// something that encodes again and decodes back to the very same thing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/batch_packet.h"
#include "net/protocol.h"
#include "net/wire.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

// decode(encode(decode(x))) must equal decode(x), byte for byte once encoded.
template <class Message>
void checkMessage(std::span<const uint8_t> input) {
  Message first;
  if (!net::decode(input, first)) return;
  net::Bytes encoded;
  require(net::encode(first, encoded));
  Message second;
  require(net::decode(encoded, second));
  net::Bytes again;
  require(net::encode(second, again));
  require(again == encoded);
}

// A batch that splits holds messages that build the same batch again, each
// of which the decoders take as they would alone.
void checkBatch(std::span<const uint8_t> input) {
  const auto messages = net::splitBatch(input);
  if (!messages) return;
  net::Bytes rebuilt;
  net::startBatch(rebuilt);
  for (std::span<const uint8_t> m : *messages) {
    require(!m.empty());
    net::appendToBatch(rebuilt, m);
    checkMessage<net::Event>(m);
  }
  const auto again = net::splitBatch(rebuilt);
  require(again && again->size() == messages->size());
  for (size_t i = 0; i < again->size(); ++i)
    require(std::equal((*again)[i].begin(), (*again)[i].end(), (*messages)[i].begin(), (*messages)[i].end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  net::Value value;
  if (net::decodeValue(input, value)) {
    // A single value has one encoding, so it must come back as the same bytes.
    const net::Bytes encoded = net::encodeValue(value);
    require(encoded.size() == size && std::equal(encoded.begin(), encoded.end(), data));
    net::Value back;
    require(net::decodeValue(encoded, back) && back == value);
  }
  checkMessage<net::Operation>(input);
  checkMessage<net::Event>(input);
  checkBatch(input);
  return 0;
}

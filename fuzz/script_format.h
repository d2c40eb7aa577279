#pragma once
// The input of the server fuzz target: a script of records, each
//
//   one byte   connection (low 3 bits, 1..5) and action (the rest)
//   two bytes  payload length, little-endian
//   payload    what the action needs: bytes of a message, a number, or the
//              input from which a well-formed operation is built
//
// A record cut short ends the script. The seed corpus is written in this
// form by fuzz/seed_corpus.cpp, so real encoded operations sit in the
// payloads for the fuzzer to bend.

#include <cstdint>
#include <span>
#include <vector>

namespace fuzz {

enum class Action : uint8_t { Connect, Disconnect, Tick, Reliable, Unreliable, Built, SendQueue, Oversized, Count };

struct Record {
  uint32_t conn = 1;
  Action action = Action::Connect;
  std::span<const uint8_t> payload;
};

inline constexpr uint32_t kConnections = 5;

class ScriptReader {
 public:
  explicit ScriptReader(std::span<const uint8_t> data) : data_(data) {}
  bool next(Record& r) {
    if (at_ + 3 > data_.size()) return false;
    const uint8_t head = data_[at_];
    const size_t length = data_[at_ + 1] | (static_cast<size_t>(data_[at_ + 2]) << 8);
    at_ += 3;
    if (at_ + length > data_.size()) return false;
    r.conn = (head & 7u) % kConnections + 1;
    r.action = static_cast<Action>((head >> 3) % static_cast<uint8_t>(Action::Count));
    r.payload = data_.subspan(at_, length);
    at_ += length;
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
};

// Up to four payload bytes, little-endian.
inline uint32_t readNumber(std::span<const uint8_t> payload) {
  uint32_t n = 0;
  for (size_t i = 0; i < payload.size() && i < 4; ++i) n |= static_cast<uint32_t>(payload[i]) << (8 * i);
  return n;
}

class ScriptWriter {
 public:
  ScriptWriter& add(uint32_t conn, Action action, std::span<const uint8_t> payload = {}) {
    bytes.push_back(static_cast<uint8_t>(((conn - 1) & 7u) | (static_cast<uint8_t>(action) << 3)));
    bytes.push_back(static_cast<uint8_t>(payload.size() & 0xff));
    bytes.push_back(static_cast<uint8_t>(payload.size() >> 8));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return *this;
  }
  ScriptWriter& number(uint32_t conn, Action action, uint32_t n) {
    const uint8_t le[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 24)};
    return add(conn, action, le);
  }
  std::vector<uint8_t> bytes;
};

}  // namespace fuzz

#pragma once
// Byte-level encoding of everything that crosses the network: little-endian
// integers and floats, length-prefixed texts, and tagged values.
//
// The reader never trusts its input: every length and count is checked against
// the bytes that remain and against the caps below, and the first failure makes
// the reader "bad" for good (later reads return zero values), so a decoder can
// read a whole message and test once at the end.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/value.h"

namespace net {

using Bytes = std::vector<uint8_t>;

// Caps on what one value may hold. A packet is capped separately (see limits
// in the server); these keep a single decode bounded in memory and stack.
inline constexpr size_t kMaxTextBytes = 8192;
inline constexpr size_t kMaxArrayLength = 4096;  // i16 / i32 arrays
inline constexpr size_t kMaxListLength = 256;    // values in a list
inline constexpr size_t kMaxValueDepth = 4;      // lists inside lists
inline constexpr size_t kMaxPropertyCount = 1024;
inline constexpr size_t kMaxKeyBytes = 64;

class WireWriter {
 public:
  explicit WireWriter(Bytes& out) : out_(out) {}

  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void f32(float v);
  void f64(double v);
  void boolean(bool v) { u8(v ? 1 : 0); }
  // 7 bits a byte, the low ones first (LEB128); signed values zigzagged first, so small ones of either sign are short.
  void varint(uint32_t v);
  void signedVarint(int32_t v) { varint((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31)); }
  // Texts longer than `maxBytes` (or not UTF-8) mark the writer bad instead of
  // producing a message that no reader would accept.
  void text(std::string_view v, size_t maxBytes = kMaxTextBytes);
  void value(const Value& v) { value(v, 0); }
  void listItem(const Value& v) { value(v, 1); }  // one of values(), nested as deep as they may be
  void properties(const Properties& props);
  void values(const std::vector<Value>& list);
  void i32s(const std::vector<int32_t>& list);

  bool ok() const { return ok_; }
  void fail() { ok_ = false; }

 private:
  void value(const Value& v, size_t depth);
  void count(size_t n, size_t max);
  Bytes& out_;
  bool ok_ = true;
};

class WireReader {
 public:
  explicit WireReader(std::span<const uint8_t> data) : data_(data) {}

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  float f32();
  double f64();
  bool boolean();  // only 0 and 1 are booleans
  uint32_t varint();  // at most 5 bytes, and none past 32 bits
  int32_t signedVarint() {
    const uint32_t z = varint();
    return static_cast<int32_t>((z >> 1) ^ (0u - (z & 1u)));
  }
  std::string text(size_t maxBytes = kMaxTextBytes);
  Value value() { return value(0); }
  Value listItem() { return value(1); }
  Properties properties();
  std::vector<Value> values();
  std::vector<int32_t> i32s(size_t max = kMaxArrayLength);

  bool ok() const { return ok_; }
  // Marks the input as malformed; `why` is kept for the log line.
  void fail(const char* why);
  const char* error() const { return error_; }
  size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }
  // True when every byte was read and nothing failed.
  bool finished() const { return ok_ && pos_ == data_.size(); }

 private:
  Value value(size_t depth);
  size_t count(size_t max, size_t bytesPerItem);
  bool take(size_t n);
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool ok_ = true;
  const char* error_ = nullptr;
};

// Whether `text` is well-formed UTF-8 (no overlongs, no surrogates).
bool isUtf8(std::string_view text);

// One tagged value on its own; used by tests and the fuzz targets.
Bytes encodeValue(const Value& v);
// What encodeValue(v).size() would be for a value within the caps, counted
// without writing anything (the server checks sizes on its relay path).
size_t encodedValueSize(const Value& v);
// False (with `error` set) when `data` is not exactly one well-formed value.
bool decodeValue(std::span<const uint8_t> data, Value& out, std::string* error = nullptr);

}  // namespace net

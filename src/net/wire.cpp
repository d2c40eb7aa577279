/*
 * Encodes tagged values and property sets into a byte vector and decodes them from a span. Writer
 * and reader mirror each other field by field, so a layout change in one needs the same change in
 * the other and in encodedValueSize(). Both carry a sticky ok flag: the writer may go on appending
 * after a failure, so its bytes count only if ok() holds at the end, while the reader stops
 * advancing. Lists recurse with a depth that both sides cap.
 */
#include "net/wire.h"

#include <bit>

namespace net {

// ---- writer ----

void WireWriter::u16(uint16_t v) {
  out_.push_back(static_cast<uint8_t>(v));
  out_.push_back(static_cast<uint8_t>(v >> 8));
}

void WireWriter::u32(uint32_t v) {
  // Low byte first: 0x01020304 goes out as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<uint8_t>(v >> shift));
}

void WireWriter::varint(uint32_t v) {
  // Each byte but the last carries 0x80 to say that more follow: 300 becomes AC 02, and anything
  // below 128 takes one byte.
  for (; v >= 0x80; v >>= 7) out_.push_back(static_cast<uint8_t>(v | 0x80));
  out_.push_back(static_cast<uint8_t>(v));
}

void WireWriter::f32(float v) { u32(std::bit_cast<uint32_t>(v)); }

void WireWriter::f64(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  // Low half first, the order in which the reader's f64() joins them.
  u32(static_cast<uint32_t>(bits));
  u32(static_cast<uint32_t>(bits >> 32));
}

void WireWriter::count(size_t n, size_t max) {
  if (n > max) fail();
  // An oversized count is written as 0, because the bare cast would wrap: 65537 would become 1.
  // Callers test ok_ before writing items, so none follow it.
  u16(static_cast<uint16_t>(n > max ? 0 : n));
}

void WireWriter::text(std::string_view v, size_t maxBytes) {
  if (v.size() > maxBytes || !isUtf8(v)) {
    fail();
    u16(0);
    return;
  }
  u16(static_cast<uint16_t>(v.size()));
  out_.insert(out_.end(), v.begin(), v.end());
}

void WireWriter::value(const Value& v, size_t depth) {
  // The tag is the index of the variant's current alternative, so the get() in the matching case
  // below cannot return null.
  u8(static_cast<uint8_t>(v.type()));
  switch (v.type()) {
    case ValueType::Nil: break;
    case ValueType::U8: u8(*v.get<uint8_t>()); break;
    case ValueType::I16: i16(*v.get<int16_t>()); break;
    case ValueType::I32: i32(*v.get<int32_t>()); break;
    case ValueType::F32: f32(*v.get<float>()); break;
    case ValueType::Bool: boolean(*v.get<bool>()); break;
    case ValueType::Text: text(*v.get<std::string>()); break;
    case ValueType::I16Array: {
      const auto& a = *v.get<std::vector<int16_t>>();
      count(a.size(), kMaxArrayLength);
      if (ok_) for (int16_t x : a) i16(x);
      break;
    }
    case ValueType::I32Array: i32s(*v.get<std::vector<int32_t>>()); break;
    case ValueType::Vec3: {
      const glm::vec3& p = *v.get<glm::vec3>();
      f32(p.x);
      f32(p.y);
      f32(p.z);
      break;
    }
    case ValueType::Quat: {
      const glm::quat& q = *v.get<glm::quat>();
      f32(q.x);
      f32(q.y);
      f32(q.z);
      f32(q.w);
      break;
    }
    case ValueType::PeerRef: i32(v.get<PeerRef>()->number); break;
    case ValueType::List: {
      const auto& list = *v.get<Value::List>();
      // The outermost value has depth 0, so lists at depths 0, 1 and 2 pass and one at depth 3
      // fails (3 + 1 >= 4). Failing also ends the recursion, since items are written only while
      // ok_ holds.
      if (depth + 1 >= kMaxValueDepth) fail();
      count(list.size(), kMaxListLength);
      if (ok_) for (const Value& item : list) value(item, depth + 1);
      break;
    }
    case ValueType::PackedPosition:
      for (int16_t c : v.get<PackedPosition>()->cm) i16(c);
      break;
    case ValueType::PackedVelocity:
      for (int16_t c : v.get<PackedVelocity>()->cmPerSecond) i16(c);
      break;
    case ValueType::PackedRotation: u32(v.get<PackedRotation>()->bits); break;
    case ValueType::PackedYaw: u16(v.get<PackedYaw>()->steps); break;
  }
}

void WireWriter::properties(const Properties& props) {
  count(props.size(), kMaxPropertyCount);
  if (!ok_) return;
  for (const auto& [key, v] : props) {
    // The reader rejects empty keys, so the writer must not report such a message as good.
    if (key.empty()) fail();
    text(key, kMaxKeyBytes);
    value(v);
  }
}

void WireWriter::values(const std::vector<Value>& list) {
  count(list.size(), kMaxListLength);
  // Items start at depth 1, as if already inside a list, so an item may be a list of lists but
  // nest no deeper. The reader's values() starts at the same depth.
  if (ok_) for (const Value& item : list) value(item, 1);
}

void WireWriter::i32s(const std::vector<int32_t>& list) {
  count(list.size(), kMaxArrayLength);
  if (ok_) for (int32_t x : list) i32(x);
}

// ---- reader ----

void WireReader::fail(const char* why) {
  // Only the first reason is kept; later failures are usually just consequences of it.
  if (ok_) error_ = why;
  ok_ = false;
}

bool WireReader::take(size_t n) {
  if (!ok_) return false;
  // pos_ never passes the end, so this subtraction cannot underflow, whereas pos_ + n could wrap
  // for a huge n.
  if (data_.size() - pos_ < n) {
    fail("truncated");
    return false;
  }
  return true;
}

uint8_t WireReader::u8() {
  if (!take(1)) return 0;
  return data_[pos_++];
}

uint16_t WireReader::u16() {
  if (!take(2)) return 0;
  const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

uint32_t WireReader::u32() {
  if (!take(4)) return 0;
  uint32_t v = 0;
  // Widened before shifting, because a byte promotes to int and shifting it by 24 could reach the
  // sign bit.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return v;
}

uint32_t WireReader::varint() {
  uint32_t v = 0;
  for (int i = 0; i < 5; ++i) {
    const uint8_t b = u8();
    if (!ok_) return 0;
    // Four bytes supply 28 bits, so the fifth may add only 4 more; a larger value would overflow
    // or ask for a sixth byte.
    if (i == 4 && b > 0x0F) {
      fail("varint past 32 bits");
      return 0;
    }
    v |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) return v;
  }
  fail("varint too long");
  return 0;
}

float WireReader::f32() { return std::bit_cast<float>(u32()); }

double WireReader::f64() {
  const uint64_t low = u32();
  const uint64_t high = u32();
  return std::bit_cast<double>(low | (high << 32));
}

bool WireReader::boolean() {
  const uint8_t b = u8();
  if (b > 1) fail("bad bool");
  return b == 1;
}

// Reads a u16 count and checks it against `max` and against the bytes left,
// so a forged count can never make the reader reserve more than the packet holds.
size_t WireReader::count(size_t max, size_t bytesPerItem) {
  const size_t n = u16();
  if (!ok_) return 0;
  if (n > max) {
    fail("count over cap");
    return 0;
  }
  // bytesPerItem is the least one item can take on the wire. With 10 bytes left, a count of 3
  // four-byte integers fails (12 > 10).
  if (n * bytesPerItem > data_.size() - pos_) {
    fail("count beyond packet");
    return 0;
  }
  return n;
}

std::string WireReader::text(size_t maxBytes) {
  const size_t n = count(maxBytes, 1);
  if (!ok_) return {};
  // count() has already proved that n bytes remain, so the copy needs no take().
  std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
  pos_ += n;
  if (!isUtf8(s)) {
    fail("text not UTF-8");
    return {};
  }
  return s;
}

Value WireReader::value(size_t depth) {
  const uint8_t tag = u8();
  if (!ok_) return {};
  // Tested before the cast, so the switch sees only tags that ValueType lists.
  if (tag > static_cast<uint8_t>(ValueType::Last)) {
    fail("unknown value tag");
    return {};
  }
  switch (static_cast<ValueType>(tag)) {
    case ValueType::Nil: return {};
    case ValueType::U8: return Value::u8(u8());
    case ValueType::I16: return Value::i16(i16());
    case ValueType::I32: return Value::i32(i32());
    case ValueType::F32: return Value::f32(f32());
    case ValueType::Bool: return Value::boolean(boolean());
    case ValueType::Text: return Value::text(text());
    case ValueType::I16Array: {
      // A failed count() gives 0, so the array is then empty and the loop does nothing.
      std::vector<int16_t> a(count(kMaxArrayLength, 2));
      for (int16_t& x : a) x = i16();
      return Value::i16Array(std::move(a));
    }
    case ValueType::I32Array: return Value::i32Array(i32s());
    case ValueType::Vec3: {
      const float x = f32(), y = f32(), z = f32();
      return Value::vec3({x, y, z});
    }
    case ValueType::Quat: {
      // Separate declarators are read left to right; as arguments of one constructor call, the
      // reads would have no fixed order. The wire has w last, but the glm constructor takes it
      // first.
      const float x = f32(), y = f32(), z = f32(), w = f32();
      return Value::quat(glm::quat(w, x, y, z));
    }
    case ValueType::PeerRef: return Value::peer(i32());
    case ValueType::List: {
      if (depth + 1 >= kMaxValueDepth) {
        fail("values nested too deep");
        return {};
      }
      // The least an item can take is one byte, since a nil is only its tag. If an item fails, the
      // rest become nil without reading further.
      Value::List list(count(kMaxListLength, 1));
      for (Value& item : list) item = value(depth + 1);
      return Value::list(std::move(list));
    }
    case ValueType::PackedPosition: {
      PackedPosition p;
      for (int16_t& c : p.cm) c = i16();
      return Value::packed(p);
    }
    case ValueType::PackedVelocity: {
      PackedVelocity p;
      for (int16_t& c : p.cmPerSecond) c = i16();
      return Value::packed(p);
    }
    case ValueType::PackedRotation: return Value::packed(PackedRotation{u32()});
    case ValueType::PackedYaw: return Value::packed(PackedYaw{u16()});
  }
  return {};
}

// After a failure the map may hold the entries read so far, so callers must test ok() before using
// it.
Properties WireReader::properties() {
  Properties props;
  const size_t n = count(kMaxPropertyCount, 4);  // a key and a tag take at least 4 bytes
  for (size_t i = 0; i < n && ok_; ++i) {
    std::string key = text(kMaxKeyBytes);
    Value v = value();
    if (!ok_) break;
    // emplace() keeps the existing entry and returns false for a repeated key, which makes the
    // whole message malformed instead of silently dropping a value.
    if (key.empty()) fail("empty property key");
    else if (!props.emplace(std::move(key), std::move(v)).second) fail("duplicate property key");
  }
  return props;
}

std::vector<Value> WireReader::values() {
  std::vector<Value> list(count(kMaxListLength, 1));
  for (Value& item : list) item = value(1);
  return list;
}

std::vector<int32_t> WireReader::i32s(size_t max) {
  std::vector<int32_t> a(count(max, 4));
  for (int32_t& x : a) x = i32();
  return a;
}

// ---- helpers ----

bool isUtf8(std::string_view text) {
  // Each sequence is decoded to its code point so that the value itself can be checked: E2 82 AC
  // gives 0x20AC.
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // The lead byte and its extra bytes must all fit, so a sequence cut off at the end is refused
    // before text[i + k] is read.
    if (n - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t cc = static_cast<uint8_t>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Indexed by the number of extra bytes, this is the smallest code point that needs that
    // length. C0 80 decodes to 0, below 0x80, so it is refused as overlong.
    static constexpr uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

Bytes encodeValue(const Value& v) {
  Bytes out;
  WireWriter w(out);
  w.value(v);
  // A written value has at least its tag byte, so an empty result can only mean failure.
  return w.ok() ? out : Bytes{};
}

// Must match WireWriter::value() case by case. It checks no caps, so a size comes back even for a
// value the writer would refuse.
size_t encodedValueSize(const Value& v) {
  constexpr size_t kTag = 1, kCount = 2;
  switch (v.type()) {
    case ValueType::Nil: return kTag;
    case ValueType::U8:
    case ValueType::Bool: return kTag + 1;
    case ValueType::I16: return kTag + 2;
    case ValueType::I32:
    case ValueType::F32:
    case ValueType::PeerRef: return kTag + 4;
    case ValueType::Text: return kTag + kCount + v.get<std::string>()->size();
    case ValueType::I16Array: return kTag + kCount + 2 * v.get<std::vector<int16_t>>()->size();
    case ValueType::I32Array: return kTag + kCount + 4 * v.get<std::vector<int32_t>>()->size();
    case ValueType::Vec3: return kTag + 12;
    case ValueType::Quat: return kTag + 16;
    case ValueType::List: {
      size_t total = kTag + kCount;
      // Items carry their own tags: a list of two U8 values takes 3 + 2 + 2 = 7 bytes.
      for (const Value& item : *v.get<Value::List>()) total += encodedValueSize(item);
      return total;
    }
    case ValueType::PackedPosition:
    case ValueType::PackedVelocity: return kTag + 6;
    case ValueType::PackedRotation: return kTag + 4;
    case ValueType::PackedYaw: return kTag + 2;
  }
  return 0;
}

bool decodeValue(std::span<const uint8_t> data, Value& out, std::string* error) {
  WireReader r(data);
  // `out` is overwritten even when decoding fails, so its former content is lost either way.
  out = r.value();
  // Leftover bytes are a failure too, but they are reported only if the value itself was read
  // well.
  if (r.ok() && !r.finished()) r.fail("trailing bytes");
  if (!r.ok() && error) *error = r.error();
  return r.ok();
}

}  // namespace net

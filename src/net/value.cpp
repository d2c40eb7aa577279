/*
 * Gives values their names, numeric conversions and equality, and builds the two property-map
 * operations on top. Equality is strict about type and float bits, and matchesExpected() inherits
 * that. In both map operations a nil stands for absence: applyChanges() erases on it, and
 * matchesExpected() requires the key to be missing.
 */
#include "net/value.h"

#include <bit>

namespace net {

const char* valueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Nil: return "nil";
    case ValueType::U8: return "u8";
    case ValueType::I16: return "i16";
    case ValueType::I32: return "i32";
    case ValueType::F32: return "f32";
    case ValueType::Bool: return "bool";
    case ValueType::Text: return "text";
    case ValueType::I16Array: return "i16[]";
    case ValueType::I32Array: return "i32[]";
    case ValueType::Vec3: return "vec3";
    case ValueType::Quat: return "quat";
    case ValueType::PeerRef: return "peer";
    case ValueType::List: return "list";
    case ValueType::PackedPosition: return "packed position";
    case ValueType::PackedVelocity: return "packed velocity";
    case ValueType::PackedRotation: return "packed rotation";
    case ValueType::PackedYaw: return "packed yaw";
  }
  return "?";
}

int32_t Value::toInt(int32_t fallback) const {
  switch (type()) {
    case ValueType::U8: return *get<uint8_t>();
    case ValueType::I16: return *get<int16_t>();
    case ValueType::I32: return *get<int32_t>();
    case ValueType::Bool: return *get<bool>() ? 1 : 0;
    default: return fallback;
  }
}

float Value::toFloat(float fallback) const {
  if (const float* f = get<float>()) return *f;
  switch (type()) {
    case ValueType::U8:
    case ValueType::I16:
    case ValueType::I32:
    // These are the types toInt() converts itself, so its own fallback is never used here.
    case ValueType::Bool: return static_cast<float>(toInt());
    default: return fallback;
  }
}

namespace {

// Unlike ==, this makes a NaN equal to an identical NaN, and 0.0 different from -0.0.
bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }


}  // namespace

bool Value::operator==(const Value& other) const {
  // Types must match before contents are read: a u8 of 5 is not equal to an i32 of 5, and the
  // dereferences below rely on both sides holding the same alternative.
  if (data_.index() != other.data_.index()) return false;
  switch (type()) {
    case ValueType::F32: return sameBits(*get<float>(), *other.get<float>());
    case ValueType::Vec3: {
      const glm::vec3& a = *get<glm::vec3>();
      const glm::vec3& b = *other.get<glm::vec3>();
      return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
    }
    case ValueType::Quat: {
      const glm::quat& a = *get<glm::quat>();
      const glm::quat& b = *other.get<glm::quat>();
      return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z) && sameBits(a.w, b.w);
    }
    default: return data_ == other.data_;  // integers, text, arrays, peers, lists (recursively)
  }
}

void applyChanges(Properties& props, const Properties& changes) {
  for (const auto& [key, value] : changes) {
    if (value.isNil()) props.erase(key);
    else props[key] = value;
  }
}

bool matchesExpected(const Properties& props, const Properties& expected) {
  for (const auto& [key, want] : expected) {
    auto it = props.find(key);
    // An expected nil fails if the key exists at all, even with a nil stored under it. An empty
    // `expected` matches anything.
    if (want.isNil() ? it != props.end() : (it == props.end() || !(it->second == want))) return false;
  }
  return true;
}

}  // namespace net

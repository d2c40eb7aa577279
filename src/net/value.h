#pragma once
// A value that travels between peers: properties, call arguments, stream
// payloads and instantiation data are all made of these. Each value keeps the
// width it was declared with, so a byte written as a byte is read as a byte on
// every peer.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "net/quantised.h"

namespace net {

// Wire tags; the numbers are the wire vocabulary, so they are only ever appended to.
enum class ValueType : uint8_t {
  Nil = 0,
  U8 = 1,
  I16 = 2,
  I32 = 3,
  F32 = 4,
  Bool = 5,
  Text = 6,
  I16Array = 7,
  I32Array = 8,
  Vec3 = 9,
  Quat = 10,
  PeerRef = 11,
  List = 12,
  // Quantised forms for state updates.
  PackedPosition = 13,
  PackedVelocity = 14,
  PackedRotation = 15,
  PackedYaw = 16,
  Last = PackedYaw,
};

const char* valueTypeName(ValueType type);

// A peer named by its number in the room; it stays a peer reference on the wire.
struct PeerRef {
  int32_t number = 0;
  bool operator==(const PeerRef&) const = default;
};

class Value {
 public:
  using List = std::vector<Value>;
  // Alternatives in ValueType order, so index() == tag.
  using Data = std::variant<std::monostate, uint8_t, int16_t, int32_t, float, bool, std::string,
                            std::vector<int16_t>, std::vector<int32_t>, glm::vec3, glm::quat, PeerRef, List, PackedPosition, PackedVelocity,
                            PackedRotation, PackedYaw>;

  Value() = default;  // nil

  static Value u8(uint8_t v) { return Value(Data(std::in_place_index<1>, v)); }
  static Value i16(int16_t v) { return Value(Data(std::in_place_index<2>, v)); }
  static Value i32(int32_t v) { return Value(Data(std::in_place_index<3>, v)); }
  static Value f32(float v) { return Value(Data(std::in_place_index<4>, v)); }
  static Value boolean(bool v) { return Value(Data(std::in_place_index<5>, v)); }
  static Value text(std::string v) { return Value(Data(std::in_place_index<6>, std::move(v))); }
  static Value i16Array(std::vector<int16_t> v) { return Value(Data(std::in_place_index<7>, std::move(v))); }
  static Value i32Array(std::vector<int32_t> v) { return Value(Data(std::in_place_index<8>, std::move(v))); }
  static Value vec3(glm::vec3 v) { return Value(Data(std::in_place_index<9>, v)); }
  static Value quat(glm::quat v) { return Value(Data(std::in_place_index<10>, v)); }
  static Value peer(int32_t number) { return Value(Data(std::in_place_index<11>, PeerRef{number})); }
  static Value list(List v) { return Value(Data(std::in_place_index<12>, std::move(v))); }
  static Value packed(PackedPosition v) { return Value(Data(std::in_place_index<13>, v)); }
  static Value packed(PackedVelocity v) { return Value(Data(std::in_place_index<14>, v)); }
  static Value packed(PackedRotation v) { return Value(Data(std::in_place_index<15>, v)); }
  static Value packed(PackedYaw v) { return Value(Data(std::in_place_index<16>, v)); }

  ValueType type() const { return static_cast<ValueType>(data_.index()); }
  bool isNil() const { return type() == ValueType::Nil; }
  const Data& data() const { return data_; }
  Data& data() { return data_; }

  // Typed access: null when the value holds another type.
  template <class T>
  const T* get() const { return std::get_if<T>(&data_); }
  template <class T>
  T* get() { return std::get_if<T>(&data_); }

  // Numeric conversion that accepts any integer width (and bool); anything
  // else, nil included, reads as `fallback`.
  int32_t toInt(int32_t fallback = 0) const;
  // As toInt, plus f32.
  float toFloat(float fallback = 0.0f) const;

  // Equal when type and content are equal; floats compare by bit pattern, so a
  // value is always equal to itself (the conditional write relies on that).
  bool operator==(const Value& other) const;

 private:
  explicit Value(Data d) : data_(std::move(d)) {}
  Data data_;
};

// Named values: room properties, a peer's properties, a change set.
using Properties = std::map<std::string, Value>;

// Applies a change set: a nil value removes its key.
void applyChanges(Properties& props, const Properties& changes);
// Whether every key of `expected` holds that value in `props` (nil: is absent).
bool matchesExpected(const Properties& props, const Properties& expected);

}  // namespace net

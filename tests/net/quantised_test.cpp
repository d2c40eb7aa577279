// Quantised state values: what comes back is within one step of what went in,
// out-of-range and broken input lands somewhere sane, and the bytes shrink.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "net/protocol.h"
#include "net/wire.h"

namespace net {
namespace {

Value roundTrip(const Value& v) {
  Value back;
  std::string error;
  EXPECT_TRUE(decodeValue(encodeValue(v), back, &error)) << error;
  return back;
}

// The angle between two rotations, in degrees.
float angleBetween(glm::quat a, glm::quat b) {
  const float d = std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))));
  return glm::degrees(2.0f * std::acos(d));
}

TEST(QuantisedValue, EveryFormComesBackAsSentWithItsTag) {
  const std::vector<Value> cases = {
      Value::packed(PackedPosition::from({12.345f, -0.5f, 29.99f})),
      Value::packed(PackedVelocity::from({-3.2f, 0.0f, 8.75f})),
      Value::packed(PackedRotation::from(glm::quat(0.5f, 0.5f, -0.5f, 0.5f))),
      Value::packed(PackedYaw::from(271.3f)),
  };
  for (const Value& v : cases) {
    const Value back = roundTrip(v);
    EXPECT_EQ(back.type(), v.type()) << valueTypeName(v.type());
    EXPECT_EQ(back, v) << valueTypeName(v.type());
    EXPECT_EQ(encodedValueSize(v), encodeValue(v).size()) << valueTypeName(v.type());
  }
}

TEST(QuantisedValue, PositionsAndVelocitiesKeepTheCentimetre) {
  struct Case {
    glm::vec3 in;
    glm::vec3 out;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {{29.996f, -29.996f, 0.004f}, {30.0f, -30.0f, 0.0f}},
      {{1.234f, 0.5f, -7.777f}, {1.23f, 0.5f, -7.78f}},
      {{1000.0f, -1000.0f, 5.0f}, {327.67f, -327.68f, 5.0f}},  // held at the edge
  };
  for (const Case& c : cases) {
    const glm::vec3 p = PackedPosition::from(c.in).metres();
    const glm::vec3 v = PackedVelocity::from(c.in).metresPerSecond();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(p[i], c.out[i], 1e-4f) << c.in[i];
      EXPECT_NEAR(v[i], c.out[i], 1e-4f) << c.in[i];
    }
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const glm::vec3 broken = PackedPosition::from({nan, inf, -inf}).metres();
  EXPECT_EQ(broken.x, 0.0f);
  EXPECT_NEAR(broken.y, 327.67f, 1e-4f);
  EXPECT_NEAR(broken.z, -327.68f, 1e-4f);
}

TEST(QuantisedValue, RotationsStayWithinAFifthOfADegree) {
  // Each component in turn the largest, either sign, and a few ordinary turns.
  const glm::quat cases[] = {
      glm::quat(1, 0, 0, 0),
      glm::quat(-1, 0, 0, 0),
      glm::quat(0.1f, 0.9f, 0.3f, -0.2f),
      glm::quat(0.1f, -0.2f, -0.95f, 0.1f),
      glm::quat(0.2f, 0.1f, 0.1f, -0.96f),
      glm::angleAxis(glm::radians(123.0f), glm::normalize(glm::vec3(1, 2, 3))),
      glm::angleAxis(glm::radians(-45.0f), glm::vec3(0, 1, 0)),
      glm::quat(0.5f, 0.5f, 0.5f, 0.5f),  // a tie between all four
  };
  for (const glm::quat& q : cases) {
    const glm::quat back = PackedRotation::from(q).rotation();
    EXPECT_LT(angleBetween(q, back), 0.2f) << q.w << " " << q.x << " " << q.y << " " << q.z;
    EXPECT_NEAR(glm::length(back), 1.0f, 1e-5f);
  }
  // A broken quaternion reads as no rotation rather than NaN.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_LT(angleBetween(PackedRotation::from(glm::quat(nan, 0, 0, 0)).rotation(), glm::quat(1, 0, 0, 0)), 0.2f);
  EXPECT_LT(angleBetween(PackedRotation::from(glm::quat(0, 0, 0, 0)).rotation(), glm::quat(1, 0, 0, 0)), 0.2f);
  // Whatever 32 bits arrive, the reader makes a unit rotation of them.
  for (uint32_t bits : {0u, 0xFFFFFFFFu, 0xC0000000u, 0x3FFFFFFFu}) {
    EXPECT_NEAR(glm::length(PackedRotation{bits}.rotation()), 1.0f, 1e-5f) << bits;
  }
}

TEST(QuantisedValue, YawWrapsIntoOneTurn) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {{0.0f, 0.0f}, {90.0f, 90.0f}, {-90.0f, 270.0f}, {360.0f, 0.0f}, {725.0f, 5.0f},
                        {359.999f, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(PackedYaw::from(c.in).degrees(), c.out, kYawStep) << c.in;
  EXPECT_EQ(PackedYaw::from(std::numeric_limits<float>::quiet_NaN()).steps, 0);
  EXPECT_LT(angleBetween(PackedYaw::from(30.0f).rotation(), glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0))),
            0.01f);
}

TEST(QuantisedValue, TruncatedFormsAreRejected) {
  for (const Value& v : {Value::packed(PackedPosition::from({1, 2, 3})), Value::packed(PackedRotation{7}),
                         Value::packed(PackedYaw{9}), Value::packed(PackedVelocity::from({1, 1, 1}))}) {
    Bytes bytes = encodeValue(v);
    bytes.pop_back();
    Value back;
    EXPECT_FALSE(decodeValue(bytes, back)) << valueTypeName(v.type());
  }
}

// A unit's stream as the game sends it (turret yaw, position, rotation)
// against the quantised one: the relayed event shrinks by more than a third.
TEST(QuantisedValue, AUnitStateUpdateShrinks) {
  const ev::Stream full{3, op::Stream{3001, 12.5, {Value::i16(90), Value::vec3({1, 0, 2}), Value::quat({1, 0, 0, 0})}}};
  const ev::Stream packed{3, op::Stream{3001, 12.5,
                                        {Value::packed(PackedYaw::from(90)),
                                         Value::packed(PackedPosition::from({1, 0, 2})),
                                         Value::packed(PackedYaw::from(0))}}};
  Bytes a, b;
  ASSERT_TRUE(encode(Event{full}, a));
  ASSERT_TRUE(encode(Event{packed}, b));
  EXPECT_LT(b.size() * 3, a.size() * 2) << a.size() << " vs " << b.size();
}

}  // namespace
}  // namespace net

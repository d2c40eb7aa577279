// Tagged values: every type comes back with its width, and no malformed input
// gets past the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "net/wire.h"

namespace net {
namespace {

// The writer reports a refusal as empty bytes, so even an empty value must encode to something.
// EXPECT is used throughout, since googletest's ASSERT cannot leave a function that returns a
// value.
Value roundTrip(const Value& v) {
  const Bytes bytes = encodeValue(v);
  EXPECT_FALSE(bytes.empty());
  Value back;
  std::string error;
  EXPECT_TRUE(decodeValue(bytes, back, &error)) << error;
  return back;
}

// The cases lean on edges: the lowest and highest numbers of a width, empty text, text beyond
// ASCII, and a list within a list.
TEST(WireValue, EveryTypeComesBackWithItsWidth) {
  const std::vector<Value> cases = {
      Value(),
      Value::u8(255),
      Value::i16(-32768),
      Value::i32(std::numeric_limits<int32_t>::min()),
      Value::f32(-1.5f),
      Value::boolean(true),
      Value::text("héllo, torvane"),
      Value::text(""),
      Value::i16Array({-1, 0, 32767}),
      Value::i32Array(std::vector<int32_t>(12, 8)),
      Value::vec3({1.0f, -2.0f, 3.5f}),
      Value::quat(glm::quat(0.5f, 0.5f, -0.5f, 0.5f)),
      Value::peer(7),
      Value::list({Value::u8(1), Value::text("x"), Value::list({Value::peer(2)})}),
  };
  for (const Value& v : cases) {
    const Value back = roundTrip(v);
    // Checked apart from equality so that a lost width is named as such.
    EXPECT_EQ(back.type(), v.type()) << valueTypeName(v.type());
    EXPECT_EQ(back, v) << valueTypeName(v.type());
    // The server's size checks count instead of encoding; the two must agree.
    EXPECT_EQ(encodedValueSize(v), encodeValue(v).size()) << valueTypeName(v.type());
  }
}

// The argument of toInt is what a value that is no number gives back: text "12" is not parsed and
// yields the -1 passed in.
TEST(WireValue, NumbersReadAsIntsWhateverTheirWidth) {
  EXPECT_EQ(Value::u8(200).toInt(), 200);
  EXPECT_EQ(Value::i16(-5).toInt(), -5);
  EXPECT_EQ(Value::i32(70000).toInt(), 70000);
  EXPECT_EQ(Value::boolean(true).toInt(), 1);
  EXPECT_EQ(Value().toInt(), 0);
  EXPECT_EQ(Value::text("12").toInt(-1), -1);
  EXPECT_EQ(Value::u8(3).toFloat(), 3.0f);
}

// Ordinary float comparison would give the opposite answer twice, as NaN differs from itself and
// 0.0 equals -0.0. Comparing bits turns both round.
TEST(WireValue, EqualityKeepsTypeAndFloatBits) {
  EXPECT_FALSE(Value::u8(1) == Value::i32(1));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Value::f32(nan), Value::f32(nan));  // a conditional write on a NaN can still succeed
  EXPECT_FALSE(Value::f32(0.0f) == Value::f32(-0.0f));
  EXPECT_EQ(Value::list({Value::i16(1)}), Value::list({Value::i16(1)}));
}

TEST(WireValue, WriterRefusesWhatNoReaderWouldAccept) {
  EXPECT_TRUE(encodeValue(Value::text(std::string(kMaxTextBytes + 1, 'a'))).empty());
  // Neither byte can occur anywhere in UTF-8.
  EXPECT_TRUE(encodeValue(Value::text("\xff\xfe")).empty());
  EXPECT_TRUE(encodeValue(Value::i32Array(std::vector<int32_t>(kMaxArrayLength + 1))).empty());
  Value deep = Value::u8(0);
  // Wraps the number in as many lists as the depth limit, which is already one level too many once
  // the number itself is counted.
  for (size_t i = 0; i < kMaxValueDepth; ++i) deep = Value::list({deep});
  EXPECT_TRUE(encodeValue(deep).empty());
}

// `what` names the case in a failure message, as the bytes alone would tell little.
struct Malformed {
  const char* what;
  Bytes bytes;
};

// Each case is meant to break one rule. For "text longer than the packet" the length says 10, low
// byte first, but only two characters follow.
TEST(WireValue, MalformedInputIsRejected) {
  const std::vector<Malformed> cases = {
      {"empty", {}},
      {"unknown tag", {99}},
      {"truncated i32", {3, 1, 2}},
      {"truncated f32", {4, 0, 0}},
      {"bool other than 0 or 1", {5, 2}},
      {"text longer than the packet", {6, 10, 0, 'a', 'b'}},
      {"text over its cap", {6, 0xff, 0xff}},
      {"text not UTF-8", {6, 2, 0, 0xc0, 0x80}},
      {"text with a surrogate", {6, 3, 0, 0xed, 0xa0, 0x80}},
      {"i16 array count beyond packet", {7, 3, 0, 1, 0}},
      {"i32 array over its cap", {8, 0xff, 0xff}},
      {"vec3 short", {9, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"quat short", {10, 0, 0, 0, 0}},
      {"peer short", {11, 1}},
      {"list count beyond packet", {12, 5, 0, 1, 1}},
      {"list nested too deep", {12, 1, 0, 12, 1, 0, 12, 1, 0, 12, 1, 0, 0}},
      {"trailing bytes", {1, 5, 0}},
  };
  for (const Malformed& c : cases) {
    Value out;
    std::string error;
    EXPECT_FALSE(decodeValue(c.bytes, out, &error)) << c.what;
    // A refusal must also give its reason.
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// The list announces three items up front, so any cut leaves at least one of them missing or
// incomplete. Length 0 is included.
TEST(WireValue, EveryTruncationOfAValidValueIsRejected) {
  const Bytes full = encodeValue(Value::list({Value::text("abc"), Value::i32Array({1, 2}), Value::quat({})}));
  for (size_t n = 0; n < full.size(); ++n) {
    Value out;
    EXPECT_FALSE(decodeValue({full.data(), n}, out)) << "length " << n;
  }
}

// Built by hand from the writer's single steps, so the bad keys reach the reader whatever the
// writer does with a whole property map.
TEST(WireProperties, DuplicateAndEmptyKeysAreRejected) {
  Bytes bytes;
  WireWriter w(bytes);
  w.u16(2);
  w.text("team");
  w.value(Value::u8(1));
  w.text("team");
  w.value(Value::u8(2));
  WireReader r(bytes);
  // The result is ignored on purpose: failure shows in the reader's state.
  r.properties();
  EXPECT_FALSE(r.ok());
  EXPECT_STREQ(r.error(), "duplicate property key");

  Bytes empty;
  WireWriter w2(empty);
  // The count and the value are valid here, so only the empty key can be at fault.
  w2.u16(1);
  w2.text("");
  w2.value(Value::u8(1));
  WireReader r2(empty);
  r2.properties();
  EXPECT_FALSE(r2.ok());
}

TEST(WireReader, StaysBadAfterTheFirstFailure) {
  const Bytes bytes = {1, 2};
  WireReader r(bytes);
  // Asks for four bytes where there are two.
  r.u32();
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.u8(), 0);  // no read past the failure, even of bytes that are there
  // Reports nothing left although two bytes were never consumed, so a loop that runs while bytes
  // remain ends after a failure.
  EXPECT_EQ(r.remaining(), 0u);
}

}  // namespace
}  // namespace net

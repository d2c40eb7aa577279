// Size marks in captions: taken out of the text, each line at the size of
// the span it starts in, and what is not a whole mark left as written.
#include <gtest/gtest.h>


#include "render/size_marks.h"

namespace {
using render::size_marks::Line;

TEST(SizeMarks, TheGaragesPreviewCaptionShowsItsLinesAtTheirSizesWithoutMarks) {
  const std::string caption =
      "Preview\n<size=11>Cosmetics only / Does not affect gameplay</size>\n\n<size=16>leg\nRunner</size>";
  ASSERT_TRUE(render::size_marks::hasMarks(caption));
  const std::vector<Line> expected = {{"Preview", 1},
                                      {"Cosmetics only / Does not affect gameplay", 11.0f / 14},
                                      {"", 1},
                                      {"leg", 16.0f / 14},
                                      {"Runner", 16.0f / 14}};
  EXPECT_EQ(render::size_marks::lines(caption), expected);
}

TEST(SizeMarks, WhatIsNotAWholeMarkStaysAsWritten) {
  const struct {
    const char* text;
    bool marked;
    std::vector<Line> lines;
  } cases[] = {
      {"Level 8", false, {{"Level 8", 1}}},
      {"<size=abc>x</size>", false, {{"<size=abc>x</size>", 1}}},
      {"<size=12", false, {{"<size=12", 1}}},
      {"<size=0>x", false, {{"<size=0>x", 1}}},
      {"a </size> b", false, {{"a </size> b", 1}}},
      {"<size=28>big <size=7>small</size> big\nstill big</size>\nplain", true,
       {{"big small big", 2}, {"still big", 2}, {"plain", 1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render::size_marks::hasMarks(c.text), c.marked) << c.text;
    EXPECT_EQ(render::size_marks::lines(c.text), c.lines) << c.text;
  }
}
}  // namespace

#pragma once
// Captions may mark spans of their text with a size: "<size=N>...</size>",
// N in points, where 14 points read as plain text. The painter shows each
// line at the size its marks ask for, relative to the plain lines, and never
// shows the marks themselves. A mark that is not whole (no number, no end)
// stays as it is written.

#include <string>
#include <vector>

namespace render::size_marks {

inline constexpr float kPlainPoints = 14;

struct Line {
  std::string text;
  float relativeSize = 1;  // to a plain line's
  bool operator==(const Line&) const = default;
};

bool hasMarks(const std::string& text);

// The text's lines, marks taken out; a line takes the size of the span it starts in.
std::vector<Line> lines(const std::string& text);

}  // namespace render::size_marks

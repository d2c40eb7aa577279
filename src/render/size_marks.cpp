/*
 * Splits a caption at its line breaks and cuts out the size marks, while a stack tracks the spans
 * still open. The quick test and the split recognise an opening mark through the same helper, so
 * they agree on what counts as one.
 */
#include "render/size_marks.h"

#include <charconv>
#include <optional>

namespace render::size_marks {

namespace {
constexpr std::string_view kOpen = "<size=";
constexpr std::string_view kClose = "</size>";

// The points of an opening mark at `at` and where it ends, when it is one.
std::optional<std::pair<float, size_t>> openingAt(const std::string& text, size_t at) {
  if (text.compare(at, kOpen.size(), kOpen) != 0) return std::nullopt;
  size_t end = text.find('>', at + kOpen.size());
  if (end == std::string::npos) return std::nullopt;
  float points = 0;
  const char* first = text.data() + at + kOpen.size();
  const char* last = text.data() + end;
  auto [stop, error] = std::from_chars(first, last, points);
  // The number must fill the whole value and be above zero: 28 passes, while 28pt, 0 and an empty
  // value leave the mark as text.
  if (error != std::errc() || stop != last || points <= 0) return std::nullopt;
  return std::pair{points, end + 1};
}
}  // namespace

bool hasMarks(const std::string& text) {
  for (size_t at = text.find(kOpen); at != std::string::npos; at = text.find(kOpen, at + 1))
    if (openingAt(text, at)) return true;
  return false;
}

std::vector<Line> lines(const std::string& text) {
  std::vector<Line> out(1);
  std::vector<float> open;  // the sizes of the spans we are in, innermost last
  auto current = [&] { return open.empty() ? 1.0f : open.back() / kPlainPoints; };
  out.back().relativeSize = current();
  for (size_t at = 0; at < text.size();) {
    if (auto mark = openingAt(text, at)) {
      open.push_back(mark->first);
      // A mark sets the line's size only before its first character: 28 gives 28 / 14 = 2, while
      // the same mark after some text leaves the line as it was.
      if (out.back().text.empty()) out.back().relativeSize = current();
      at = mark->second;
    } else if (!open.empty() && text.compare(at, kClose.size(), kClose) == 0) {
      open.pop_back();
      at += kClose.size();
    } else if (text[at] == '\n') {
      // A span still open at the break gives its size to the next line too.
      out.push_back({"", current()});
      ++at;
    } else {
      out.back().text += text[at++];
    }
  }
  return out;
}

}  // namespace render::size_marks

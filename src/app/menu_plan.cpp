/*
 * Cuts the text of two menu options into the parts and upgrade names of a MenuPlan. The part list
 * is strict and reports an error, while the upgrade list accepts any text as it stands.
 */
#include "app/menu_plan.h"

namespace app {

std::optional<garage::PartTuple> parsePartList(const std::string& text, std::string& error) {
  garage::PartTuple parts;
  size_t start = 0;
  for (int i = 0; i < garage::kPartCount; ++i) {
    const size_t comma = text.find(',', start);
    const bool last = i == garage::kPartCount - 1;
    // Only the fifth index may have no comma after it, so "1,2,3" stops at its third index and
    // "1,2,3,4,5,6" at its fifth.
    if (last != (comma == std::string::npos)) break;
    std::optional<int> index = garage::parsePartIndex(text.substr(start, last ? std::string::npos : comma - start));
    if (!index || *index < 0) break;
    parts.index[static_cast<size_t>(i)] = *index;
    if (last) return parts;
    start = comma + 1;
  }
  error = "--garage wants five part indices L,S,C,W,B (leg, shoulder, cockpit, weapon, back), got: " + text;
  return std::nullopt;
}

std::vector<std::string> parseUpgradeList(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = text.find(';', start);
    // Nothing is trimmed or dropped: "A;;B" gives an empty middle name.
    names.push_back(text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    if (semicolon == std::string::npos) return names;
    start = semicolon + 1;
  }
}

}  // namespace app

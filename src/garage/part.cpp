/*
 * Maps part categories to their names and preference keys, and turns the stored texts into a
 * PartTuple that has a number for every category.
 */
#include "garage/part.h"

#include <charconv>
#include <string>

#include "connection/keys.h"
#include "engine/log.h"
#include "engine/prefs.h"

namespace garage {

std::string_view partName(Part part) {
  // Indexed by the enum's value, so the order must follow Part; the key table below has the same
  // rule.
  static constexpr std::array<std::string_view, kPartCount> names = {"leg", "shoulder", "cockpit", "weapon",
                                                                     "back"};
  return names[static_cast<int>(part)];
}

const std::string& activePartKey(Part part) {
  using connection::PrefsKeys;
  static const std::array<const std::string*, kPartCount> keys = {
      &PrefsKeys::activeLeg, &PrefsKeys::activeShoulder, &PrefsKeys::activeCockpit, &PrefsKeys::activeWeapon,
      &PrefsKeys::activeBack};
  return *keys[static_cast<int>(part)];
}

std::optional<int> parsePartIndex(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be used up: "5x" stops early and is refused, as are " 5", "+5" and a
  // number too large for int. "-1" passes, so range checks are left to the build.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

PartTuple readStoredChoice(const engine::Prefs& prefs, engine::Log& log) {
  PartTuple tuple;
  for (Part part : kParts) {
    const std::string& key = activePartKey(part);
    std::string stored = prefs.getString(key, "0");
    std::optional<int> index = parsePartIndex(stored);
    // A missing key reads as "0" and parses, so only a text that is present but unusable gives a
    // warning.
    if (!index) log.warning("Stored part choice " + key + " is not an index: \"" + stored + "\"; using 0");
    tuple[part] = index.value_or(0);
  }
  return tuple;
}

}  // namespace garage

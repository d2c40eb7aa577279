/*
 * Looks layer names up in one constant table, in both directions, and builds masks from the
 * numbers found.
 */
#include "physics/layers.h"

#include <array>

namespace physics {

namespace {
// The project's layer names; read-only, so every world shares them.
constexpr std::array<std::string_view, kLayerCount> kLayerNames = {
    "Default", "", "Ignore Raycast", "Obstacle", "", "Overhead", "", "", "Player", "Projectile",
};
}  // namespace

int nameToLayer(std::string_view name) {
  // Unnamed layers hold "", so an empty name would otherwise match layer 1.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (kLayerNames[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string_view layerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  return kLayerNames[static_cast<size_t>(layer)];
}

LayerMask layerMask(std::initializer_list<std::string_view> names) {
  LayerMask mask = 0;
  // An unknown name gives -1, which layerBit turns into 0; "Default" and "Obstacle" give 1 | 8 =
  // 9.
  for (std::string_view n : names) mask |= layerBit(nameToLayer(n));
  return mask;
}

}  // namespace physics

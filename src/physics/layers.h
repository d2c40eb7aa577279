#pragma once
// The 32 physics layers: each scene object sits on one (SceneObject::layer),
// and queries and the collision matrix select layers by bit masks.
//
// Named layers:  0 "Default"   2 "Ignore Raycast"
//                3 "Obstacle" (blocks sight and shots)
//                5 "Overhead" (names and bars floating over the units)
//                8 "Player" (the units)   9 "Projectile" (shots in flight)
// Every other layer has no name until a designer gives it one here.

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace physics {

using LayerMask = uint32_t;

constexpr int kLayerCount = 32;
constexpr int kDefaultLayer = 0;
constexpr int kIgnoreRaycastLayer = 2;
constexpr int kObstacleLayer = 3;
constexpr int kOverheadLayer = 5;
constexpr int kPlayerLayer = 8;
constexpr int kProjectileLayer = 9;

constexpr LayerMask kAllLayers = ~LayerMask{0};
// What ray and sphere casts and line tests see unless told otherwise.
constexpr LayerMask kDefaultRaycastLayers = kAllLayers & ~(LayerMask{1} << kIgnoreRaycastLayer);

// The mask holding just this layer; 0 for a layer outside 0..31.
constexpr LayerMask layerBit(int layer) {
  return layer >= 0 && layer < kLayerCount ? LayerMask{1} << layer : 0;
}
constexpr bool maskHas(LayerMask mask, int layer) { return (mask & layerBit(layer)) != 0; }

// The layer with this name, or -1 when no layer has it.
int nameToLayer(std::string_view name);
// The name of a layer ("" for an unnamed or out-of-range layer).
std::string_view layerToName(int layer);
// The mask of the named layers; unknown names add nothing.
LayerMask layerMask(std::initializer_list<std::string_view> names);

}  // namespace physics

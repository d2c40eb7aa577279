#include "navigation/mesh_library.h"

#include <mutex>
#include <vector>

#include "navigation/mesh_build.h"

namespace navigation::detail {

namespace {

// Everything a build reads. The layer mask is not here: it chose the geometry.
struct BuildInput {
  std::vector<float> vertices;
  std::vector<int> triangles;
  float agentRadius, agentHeight, maxClimb, maxSlope, cellSize, cellHeight;
  bool operator==(const BuildInput&) const = default;
};

BuildInput inputOf(const SceneGeometry& g, const NavMeshSettings& s) {
  return {g.vertices, g.triangles, s.agentRadius, s.agentHeight, s.maxClimb, s.maxSlope, s.cellSize, s.cellHeight};
}

struct Built {
  BuildInput input;
  std::shared_ptr<const DetourTiles> tiles;
};

// Process-wide, the one exception to "every mutable thing lives in a world":
// what it holds never changes once made, and the same input always makes the
// same mesh, so no world can tell whether it built its mesh or found it. A
// process sees a handful of scene geometries (the menu's, the arena's), so
// every mesh is kept.
struct Library {
  std::mutex mutex;
  std::vector<Built> built;
};

Library& library() {
  static Library instance;
  return instance;
}

}  // namespace

std::shared_ptr<const DetourTiles> sharedTiles(const SceneGeometry& geometry, const NavMeshSettings& settings) {
  BuildInput input = inputOf(geometry, settings);
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  for (const Built& b : lib.built)
    if (b.input == input) return b.tiles;
  // Built under the lock, so that worlds starting together build it once.
  auto tiles = buildDetourTiles(geometry, settings);
  lib.built.push_back({std::move(input), tiles});
  return tiles;
}

}  // namespace navigation::detail

#pragma once
// Internal: turns scene triangles into a single-tile Detour mesh with Recast.

#include <memory>

#include "navigation/detour_mesh.h"
#include "navigation/navmesh.h"
#include "navigation/scene_geometry.h"

namespace navigation::detail {

// Null when the geometry has no walkable surface or a build step fails.
std::shared_ptr<const DetourTiles> buildDetourTiles(const SceneGeometry& geometry, const NavMeshSettings& settings);

}  // namespace navigation::detail

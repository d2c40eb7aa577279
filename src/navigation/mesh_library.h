#pragma once
// Internal: navigation meshes built once per process. A world that loads a
// scene asks for the mesh of its static geometry; the same geometry with the
// same settings (every life of a match, every match of a batch, every world
// of a server) gets the mesh built the first time, shared read-only.

#include <memory>

#include "navigation/detour_mesh.h"
#include "navigation/navmesh.h"
#include "navigation/scene_geometry.h"

namespace navigation::detail {

// Null when the geometry has no walkable surface (remembered as well).
std::shared_ptr<const DetourTiles> sharedTiles(const SceneGeometry& geometry, const NavMeshSettings& settings);

}  // namespace navigation::detail

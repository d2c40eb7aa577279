#pragma once
// Internal: a built Detour mesh, shared, and each world's query over it. Only navigation/*.cpp
// include this header.

#include <memory>
#include <optional>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <glm/glm.hpp>

namespace navigation::detail {

// Each polygon carries the flag bit of its area, so an area mask is a flag filter.
constexpr unsigned short kWalkableArea = 0;
constexpr unsigned short flagOfArea(unsigned short area) { return static_cast<unsigned short>(1u << area); }
dtQueryFilter filterForAreas(int areaMask);

struct MeshPoint {
  dtPolyRef poly = 0;
  glm::vec3 position{0};
  float distance = 0;
};

// A built Detour mesh, never changed after it is made, so that worlds on any
// thread may share it: every search keeps its state in a query of its own.
class DetourTiles {
 public:
  // Takes the tile data made by dtCreateNavMeshData; null if Detour refuses it.
  static std::shared_ptr<const DetourTiles> fromTileData(unsigned char* data, int size);
  ~DetourTiles();
  DetourTiles(const DetourTiles&) = delete;
  DetourTiles& operator=(const DetourTiles&) = delete;

  // Detour's queries and crowd take the mesh by a non-const pointer, but only read it.
  dtNavMesh& mesh() const { return *mesh_; }
  int polygonCount() const;

 private:
  DetourTiles() = default;
  dtNavMesh* mesh_ = nullptr;
};

// One world's use of shared tiles: its own query (search nodes) over them.
class DetourMesh {
 public:
  // Null if Detour refuses to make a query.
  static std::unique_ptr<DetourMesh> over(std::shared_ptr<const DetourTiles> tiles);
  ~DetourMesh();
  DetourMesh(const DetourMesh&) = delete;
  DetourMesh& operator=(const DetourMesh&) = delete;

  dtNavMesh& mesh() { return tiles_->mesh(); }
  dtNavMeshQuery& query() { return *query_; }
  int polygonCount() const { return tiles_->polygonCount(); }

  // The exact nearest point of any polygon passing filter within maxDistance
  // (straight line) of point. Ties go to the polygon Detour lists first.
  std::optional<MeshPoint> nearest(glm::vec3 point, float maxDistance, const dtQueryFilter& filter) const;

 private:
  DetourMesh() = default;
  std::shared_ptr<const DetourTiles> tiles_;
  dtNavMeshQuery* query_ = nullptr;
};

inline glm::vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace navigation::detail

#pragma once
// Internal: a built Detour mesh with its query object. Only navigation/*.cpp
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

class DetourMesh {
 public:
  // Takes the tile data made by dtCreateNavMeshData; null if Detour refuses it.
  static std::unique_ptr<DetourMesh> fromTileData(unsigned char* data, int size);
  ~DetourMesh();
  DetourMesh(const DetourMesh&) = delete;
  DetourMesh& operator=(const DetourMesh&) = delete;

  dtNavMesh& mesh() { return *mesh_; }
  dtNavMeshQuery& query() { return *query_; }
  int polygonCount() const;

  // The exact nearest point of any polygon passing filter within maxDistance
  // (straight line) of point. Ties go to the polygon Detour lists first.
  std::optional<MeshPoint> nearest(glm::vec3 point, float maxDistance, const dtQueryFilter& filter) const;

 private:
  DetourMesh() = default;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
};

inline glm::vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace navigation::detail

#include "navigation/detour_mesh.h"

#include <limits>

namespace navigation::detail {

namespace {

constexpr int kQueryNodes = 2048;  // search nodes for paths; a 60 m arena needs a few hundred

// Keeps the closest point of every polygon the box query touches. Detour's own
// nearest-polygon search prefers a polygon straight below the point over a
// nearer one beside it, which is not what a distance limit means.
class NearestPoint final : public dtPolyQuery {
 public:
  NearestPoint(const dtNavMeshQuery& query, glm::vec3 center, float maxDistance)
      : query_(query), center_(center), best_(maxDistance) {}

  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float closest[3];
      if (dtStatusFailed(query_.closestPointOnPoly(refs[i], &center_.x, closest, nullptr))) continue;
      float d = glm::distance(center_, toVec(closest));
      if (d <= best_ && (!found_ || d < found_->distance)) found_ = MeshPoint{refs[i], toVec(closest), d};
    }
  }
  const std::optional<MeshPoint>& found() const { return found_; }

 private:
  const dtNavMeshQuery& query_;
  glm::vec3 center_;
  float best_;
  std::optional<MeshPoint> found_;
};

}  // namespace

dtQueryFilter filterForAreas(int areaMask) {
  dtQueryFilter filter;
  filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
  filter.setExcludeFlags(0);
  return filter;
}

std::shared_ptr<const DetourTiles> DetourTiles::fromTileData(unsigned char* data, int size) {
  std::shared_ptr<DetourTiles> made(new DetourTiles());
  made->mesh_ = dtAllocNavMesh();
  if (!made->mesh_) {
    dtFree(data);
    return nullptr;
  }
  // The mesh frees the data when it goes.
  if (dtStatusFailed(made->mesh_->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    return nullptr;
  }
  return made;
}

DetourTiles::~DetourTiles() { dtFreeNavMesh(mesh_); }

int DetourTiles::polygonCount() const {
  const dtNavMesh& m = *mesh_;
  int count = 0;
  for (int i = 0; i < m.getMaxTiles(); ++i)
    if (const dtMeshTile* tile = m.getTile(i); tile && tile->header) count += tile->header->polyCount;
  return count;
}

std::unique_ptr<DetourMesh> DetourMesh::over(std::shared_ptr<const DetourTiles> tiles) {
  std::unique_ptr<DetourMesh> made(new DetourMesh());
  made->tiles_ = std::move(tiles);
  made->query_ = dtAllocNavMeshQuery();
  if (!made->query_ || dtStatusFailed(made->query_->init(&made->tiles_->mesh(), kQueryNodes))) return nullptr;
  return made;
}

DetourMesh::~DetourMesh() { dtFreeNavMeshQuery(query_); }

std::optional<MeshPoint> DetourMesh::nearest(glm::vec3 point, float maxDistance, const dtQueryFilter& filter) const {
  if (!(maxDistance >= 0)) return std::nullopt;
  NearestPoint collector(*query_, point, maxDistance);
  const float extents[3] = {maxDistance, maxDistance, maxDistance};
  query_->queryPolygons(&point.x, extents, &filter, &collector);
  return collector.found();
}

}  // namespace navigation::detail

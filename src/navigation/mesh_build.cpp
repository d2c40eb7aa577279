/*
 * Voxelises scene triangles with Recast, traces the standable surface into polygons and packs them
 * as one Detour tile. buildDetourTiles runs the stages in order, each feeding the next:
 * configuration, solid heightfield, compact regions, polygon and detail meshes, tile data. A stage
 * that fails returns null or false, which ends the build with null. One rcConfig serves all
 * stages, and the half cell that configFor takes off its lower bound is matched by lowerSurface at
 * the end.
 */
#include "navigation/mesh_build.h"

#include <Recast.h>
#include <DetourNavMeshBuilder.h>

#include <cmath>
#include <vector>

namespace navigation::detail {

namespace {

// Turns a Recast free function into a unique_ptr deleter, so every early return below releases
// what was allocated so far.
template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield = std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

rcConfig configFor(const SceneGeometry& g, const NavMeshSettings& s) {
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  // Height and radius round up and climb rounds down, so voxel limits are never looser than the
  // agent's. With 0.3 cells, a height of 2.0 becomes 7 cells and a climb of 0.4 becomes 1.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;     // cells; drops specks left between obstacles
  cfg.mergeRegionArea = 20 * 20;
  // dtCreateNavMeshData refuses polygons with more vertices than this.
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = s.cellSize * 6;
  cfg.detailSampleMaxError = s.cellHeight;
  rcCalcBounds(g.vertices.data(), g.vertexCount(), cfg.bmin, cfg.bmax);
  // Recast rounds a surface up to the next cell boundary. Starting half a cell
  // low keeps tops that sit on a boundary from rounding a whole cell up on
  // float noise; lowerSurface takes the half cell off again.
  cfg.bmin[1] -= 0.5f * cfg.ch;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  return cfg;
}

// Voxelises the triangles and keeps the spans an agent can stand on.
Heightfield rasterize(rcContext& ctx, const SceneGeometry& g, const rcConfig& cfg) {
  Heightfield solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return nullptr;
  // Zero means unwalkable. Marking changes only triangles within the slope limit; steeper ones
  // keep 0 but are still rasterised, so they block as obstacles.
  std::vector<unsigned char> areas(g.triangleCount(), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), g.vertexCount(), g.triangles.data(),
                          g.triangleCount(), areas.data());
  // With a cell height of 0.2 and a lower bound of -0.1, a top at 1.0 lies 5.5 cells up and rounds
  // to 6 whatever the float noise.
  if (!rcRasterizeTriangles(&ctx, g.vertices.data(), g.vertexCount(), g.triangles.data(), areas.data(),
                            g.triangleCount(), *solid, cfg.walkableClimb))
    return nullptr;
  // This filter makes low steps walkable again, so it must run before the two that remove spans,
  // or it could undo their work.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  return solid;
}

// Walkable cells, shrunk by the agent radius, split into regions.
CompactHeightfield regions(rcContext& ctx, rcHeightfield& solid, const rcConfig& cfg) {
  CompactHeightfield chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, solid, *chf)) return nullptr;
  // Erosion comes before the distance field and regions, so both see only cells where the agent's
  // centre fits.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return nullptr;
  if (!rcBuildDistanceField(&ctx, *chf)) return nullptr;
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return nullptr;
  return chf;
}

// Fills the caller's poly and detail; the contours are only an intermediate and are freed on
// return.
bool polygons(rcContext& ctx, rcCompactHeightfield& chf, const rcConfig& cfg, rcPolyMesh& poly,
              rcPolyMeshDetail& detail) {
  ContourSet contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) return false;
  if (!rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, poly)) return false;
  return rcBuildPolyMeshDetail(&ctx, poly, chf, cfg.detailSampleDist, cfg.detailSampleMaxError, detail);
}

// Moves the built surface down by half a cell, so that it lies on the tops of
// the boxes instead of up to a cell above them.
void lowerSurface(rcPolyMesh& poly, rcPolyMeshDetail& detail) {
  float shift = 0.5f * poly.ch;
  // Polygon vertices are cell counts from bmin, so moving the bounds moves them all; detail
  // vertices are absolute floats and are shifted one by one.
  poly.bmin[1] -= shift;
  poly.bmax[1] -= shift;
  for (int i = 0; i < detail.nverts; ++i) detail.verts[3 * i + 1] -= shift;
}

std::shared_ptr<const DetourTiles> toDetour(rcPolyMesh& poly, rcPolyMeshDetail& detail, const rcConfig& cfg,
                                     const NavMeshSettings& s) {
  for (int i = 0; i < poly.npolys; ++i) {
    bool walkable = poly.areas[i] == RC_WALKABLE_AREA;
    poly.areas[i] = walkable ? kWalkableArea : RC_NULL_AREA;
    // Query filters match flags, so a polygon left at 0 is never found. The area cannot tell the
    // two apart here, since RC_NULL_AREA is 0 like kWalkableArea; walkable polygons get flag 1.
    poly.flags[i] = walkable ? flagOfArea(kWalkableArea) : 0;
  }
  // Has to precede the copy of the bounds into p, from which Detour decodes the vertices.
  lowerSurface(poly, detail);
  dtNavMeshCreateParams p{};
  p.verts = poly.verts;
  p.vertCount = poly.nverts;
  p.polys = poly.polys;
  p.polyAreas = poly.areas;
  p.polyFlags = poly.flags;
  p.polyCount = poly.npolys;
  p.nvp = poly.nvp;
  p.detailMeshes = detail.meshes;
  p.detailVerts = detail.verts;
  p.detailVertsCount = detail.nverts;
  p.detailTris = detail.tris;
  p.detailTriCount = detail.ntris;
  // These three are in world units, unlike the cell counts in cfg.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.maxClimb;
  rcVcopy(p.bmin, poly.bmin);
  rcVcopy(p.bmax, poly.bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) return nullptr;
  // Ownership of data passes on here, including when Detour refuses it.
  return DetourTiles::fromTileData(data, size);
}

}  // namespace

std::shared_ptr<const DetourTiles> buildDetourTiles(const SceneGeometry& geometry, const NavMeshSettings& settings) {
  // Both cell sizes are divisors in configFor, so zero must be turned away first.
  if (geometry.empty() || settings.cellSize <= 0 || settings.cellHeight <= 0) return nullptr;
  rcContext ctx(false);
  rcConfig cfg = configFor(geometry, settings);
  Heightfield solid = rasterize(ctx, geometry, cfg);
  if (!solid) return nullptr;
  CompactHeightfield chf = regions(ctx, *solid, cfg);
  // The compact heightfield holds its own copy of the spans, so the large solid one can go before
  // the later stages allocate.
  solid.reset();
  if (!chf) return nullptr;
  PolyMesh poly(rcAllocPolyMesh());
  PolyMeshDetail detail(rcAllocPolyMeshDetail());
  if (!poly || !detail || !polygons(ctx, *chf, cfg, *poly, *detail) || poly->npolys == 0) return nullptr;
  return toDetour(*poly, *detail, cfg, settings);
}

}  // namespace navigation::detail

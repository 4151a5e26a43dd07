/*
 * Turns level triangles into a tiled Detour mesh with Recast and answers point and path queries on
 * it. A build clamps the settings, checks the input, sizes the tile grid, then lets up to four
 * threads claim tiles from a shared counter; each tile is built from read-only shared data into
 * its own slot. Once all threads have joined, the calling thread adds the packed tiles to the mesh
 * in order and sets up the query object. Queries go through that one query object and lower their
 * results by half a cell height. A stop request ends the work between steps and yields no mesh.
 */
#include "platform/navigation/nav_mesh.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <thread>

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <fmt/format.h>

#include "platform/core/stop_request.h"
#include "platform/navigation/internal/detour_mesh.h"

namespace engine {

namespace {

// A deleter for Recast objects with the free function as a template argument, so the many early
// returns in TileBuilder::build and fill release whatever was allocated so far.
template <class T, void (*Free)(T*)>
struct RcFree {
    void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, RcFree<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, RcFree<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, RcFree<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, RcFree<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, RcFree<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Keeps the first error Recast reports, for the build's error message.
class BuildContext : public rcContext {
public:
    // Read by the `fail` lambda in TileBuilder::build. It stays empty when Recast logged no error,
    // and the message then ends at the name of the step. Each tile has its own context, so threads
    // do not share this string.
    std::string first_error;

protected:
    // `msg` is copied by its given length. Warnings and progress messages are dropped.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR && first_error.empty()) first_error.assign(msg, static_cast<std::size_t>(len));
    }
};

} // namespace

// A null pointer means that source cannot stop the build. Relaxed order is enough, because the
// flag only says to quit and no other data is read on the strength of it.
bool NavBuildControl::should_stop() const {
    return (cancel && cancel->load(std::memory_order_relaxed)) || (stop && stop->requested());
}

// Edits `s` in place and adds one note for each value it changed, so an untouched `notes` means
// all values were in range. The lower limits of the cell sizes also matter to later code, which
// divides by them.
void clamp_settings(NavMeshSettings& s, std::vector<std::string>& notes) {
    const NavMeshSettings defaults;
    // NaN and infinity cannot be clamped to anything useful, so they become the default instead.
    // With limits 0.05 to 2, a cell size of 0.01 becomes 0.05, while NaN becomes the default cell
    // size.
    const auto limit = [&](const char* name, float& v, float lo, float hi, float fallback) {
        const float was = v;
        if (!std::isfinite(v)) v = fallback;
        else v = std::clamp(v, lo, hi);
        if (v != was || std::isnan(was)) notes.push_back(fmt::format("{} = {} (limit {} ... {}; {} used)", name, was, lo, hi, v));
    };
    const auto limit_int = [&](const char* name, int& v, int lo, int hi) {
        const int was = v;
        v = std::clamp(v, lo, hi);
        if (v != was) notes.push_back(fmt::format("{} = {} (limit {} ... {}; {} used)", name, was, lo, hi, v));
    };
    limit("agent_radius", s.agent_radius, 0.f, 4.f, defaults.agent_radius);
    limit("agent_height", s.agent_height, 0.1f, 20.f, defaults.agent_height);
    limit("agent_climb", s.agent_climb, 0.f, 5.f, defaults.agent_climb);
    limit("agent_max_slope", s.agent_max_slope, 0.f, 85.f, defaults.agent_max_slope);
    limit("cell_size", s.cell_size, 0.05f, 2.f, defaults.cell_size);
    limit("cell_height", s.cell_height, 0.02f, 2.f, defaults.cell_height);
    limit_int("tile_size", s.tile_size, 16, 1024);
    limit("min_region_size", s.min_region_size, 0.f, 100.f, defaults.min_region_size);
    limit("merge_region_size", s.merge_region_size, 0.f, 100.f, defaults.merge_region_size);
    limit("edge_max_length", s.edge_max_length, 0.f, 100.f, defaults.edge_max_length);
    limit("edge_max_error", s.edge_max_error, 0.1f, 10.f, defaults.edge_max_error);
    // Under 0.9 cells (0, "off", included) the detail builder writes past its buffers.
    limit("detail_sample_distance", s.detail_sample_distance, 0.9f, 32.f, defaults.detail_sample_distance);
    limit("detail_sample_max_error", s.detail_sample_max_error, 0.f, 16.f, defaults.detail_sample_max_error);
    limit_int("max_agents", s.max_agents, 1, 1024);
    limit("destination_refresh_distance", s.destination_refresh_distance, 0.f, 10.f, defaults.destination_refresh_distance);
    limit("near_distance", s.near_distance, 0.f, 1e4f, defaults.near_distance);
    limit_int("distant_update_interval", s.distant_update_interval, 1, 30);
    limit_int("shortcut_interval", s.shortcut_interval, 1, 30);
    limit_int("path_plans_per_frame", s.path_plans_per_frame, 1, 1024);
    // The axes are limited one by one under a shared name, so one bad extent can give up to three
    // notes.
    for (int i = 0; i < 3; ++i) {
        limit("agent_snap_extent", s.agent_snap_extent[i], 0.01f, 50.f, defaults.agent_snap_extent[i]);
        limit("destination_extent", s.destination_extent[i], 0.01f, 50.f, defaults.destination_extent[i]);
    }
}

namespace {

// The footprint in x and z of one triangle or of a whole solid. Height is left out because a tile
// spans the full height of the level.
struct Tri {
    float min_x, min_z, max_x, max_z;
};

// One built tile, waiting to join the mesh.
struct TileData {
    unsigned char* data = nullptr; // dtAlloc'ed; the mesh frees it once added
    int size = 0;
    int polygons = 0;
    std::string error;
    bool stopped = false; // left unbuilt: the build was asked to stop
    TileData() = default;
    TileData(const TileData&) = delete;
    TileData& operator=(const TileData&) = delete;
    // Frees data that never joined the mesh. build_checked sets `data` to null after a successful
    // addTile, so a build that returns early still releases the remaining tiles here without a
    // double free.
    ~TileData() { dtFree(data); }
};

// Holds what all tiles share: the Recast configuration and the footprints of triangles and solids.
// After construction build() only reads these members, which is what lets several threads use one
// builder.
class TileBuilder {
public:
    TileBuilder(const NavMeshInput& in, const NavMeshSettings& s, vec3 bmin, vec3 bmax, const NavBuildControl& control)
        : in_(in), s_(s), control_(control) {
        cfg_.cs = s.cell_size;
        cfg_.ch = s.cell_height;
        cfg_.walkableSlopeAngle = s.agent_max_slope;
        // Recast wants whole cells, rounded here so the agent is not underestimated: height and
        // radius go up, climb goes down. With cells of 0.25, a height of 1.8 is 7.2 cells and
        // becomes 8, a climb of 0.4 is 1.6 and becomes 1, and a radius of 0.3 is 1.2 and becomes
        // 2.
        cfg_.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg_.ch));
        cfg_.walkableClimb = static_cast<int>(std::floor(s.agent_climb / cfg_.ch));
        cfg_.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg_.cs));
        cfg_.maxEdgeLen = static_cast<int>(s.edge_max_length / cfg_.cs);
        cfg_.maxSimplificationError = s.edge_max_error;
        // Region sizes are given as the side of a square in cells, and Recast takes an area: a
        // size of 8 becomes 64 cells.
        cfg_.minRegionArea = static_cast<int>(rcSqr(s.min_region_size));
        cfg_.mergeRegionArea = static_cast<int>(rcSqr(s.merge_region_size));
        cfg_.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
        cfg_.tileSize = s.tile_size;
        // A tile is built with a margin of its neighbours' ground, so that erosion and regions at
        // its edge come out as if the level went on. A radius of 2 cells gives a border of 5, and
        // a tile of 64 cells is then rasterised as 74 by 74.
        cfg_.borderSize = cfg_.walkableRadius + 3;
        cfg_.width = cfg_.tileSize + cfg_.borderSize * 2;
        cfg_.height = cfg_.width;
        cfg_.detailSampleDist = cfg_.cs * s.detail_sample_distance;
        cfg_.detailSampleMaxError = cfg_.ch * s.detail_sample_max_error;
        bmin_ = bmin;
        bmax_ = bmax;
        // The smallest upward part of a unit normal that still counts as walkable: about 0.707 for
        // a slope of 45 degrees.
        walk_threshold_ = std::cos(s.agent_max_slope / 180.f * RC_PI);

        // Entry t belongs to triangle t of the input, so the same index also serves `walkable` and
        // `indices`.
        tris_.reserve(in.triangle_count());
        for (std::size_t t = 0; t < in.triangle_count(); ++t) {
            const vec3& a = in.vertices[in.indices[t * 3]];
            const vec3& b = in.vertices[in.indices[t * 3 + 1]];
            const vec3& c = in.vertices[in.indices[t * 3 + 2]];
            tris_.push_back({std::min({a.x, b.x, c.x}), std::min({a.z, b.z, c.z}), std::max({a.x, b.x, c.x}),
                             std::max({a.z, b.z, c.z})});
        }
        for (const NavMeshInput::Solid& solid : in.solids) {
            // Starts inside out, so a solid without triangles keeps a box that overlaps no tile
            // and is skipped in build().
            Tri b{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
            for (std::size_t t = solid.first; t < solid.first + solid.count && t < tris_.size(); ++t)
                b = {std::min(b.min_x, tris_[t].min_x), std::min(b.min_z, tris_[t].min_z),
                     std::max(b.max_x, tris_[t].max_x), std::max(b.max_z, tris_[t].max_z)};
            solid_bounds_.push_back(b);
        }
    }

    // Builds tile (tx, ty) into `out` (its packed data, none for a tile
    // without walkable ground); false with `out.error` on failure. Tiles are
    // independent: several threads may build at once.
    bool build(int tx, int ty, TileData& out) {
        std::string& error = out.error;
        BuildContext ctx;
        const float tile_w = static_cast<float>(cfg_.tileSize) * cfg_.cs;
        // A copy per call: the bounds below differ from tile to tile and must not be written to
        // the shared cfg_.
        rcConfig cfg = cfg_;
        cfg.bmin[0] = bmin_.x + static_cast<float>(tx) * tile_w;
        cfg.bmin[1] = bmin_.y;
        cfg.bmin[2] = bmin_.z + static_cast<float>(ty) * tile_w;
        cfg.bmax[0] = bmin_.x + static_cast<float>(tx + 1) * tile_w;
        cfg.bmax[1] = bmax_.y;
        cfg.bmax[2] = bmin_.z + static_cast<float>(ty + 1) * tile_w;
        // The border widens the box in x and z only. With tiles of 64 cells at 0.25 m, tile 2
        // covers 32 to 48 m from the level's minimum; a border of 5 cells widens that to 30.75 to
        // 49.25 m.
        const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
        cfg.bmin[0] -= border;
        cfg.bmin[2] -= border;
        cfg.bmax[0] += border;
        cfg.bmax[2] += border;
        auto fail = [&](const char* step) {
            error = fmt::format("tile {},{}: {}{}{}", tx, ty, step, ctx.first_error.empty() ? "" : ": ", ctx.first_error);
            return false;
        };
        // A stop ends the tile where it is; the mesh is thrown away anyway.
        const auto stop = [&] {
            out.stopped = true;
            return false;
        };
        // Checked per triangle below: one big triangle over a whole tile of
        // 1024 cells takes tens of milliseconds to rasterise.
        if (control_.should_stop()) return stop();

        HeightfieldPtr hf(rcAllocHeightfield());
        if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
            return fail("out of memory for the heightfield");
        // Ground first. Recast keeps a span walkable when a walkable surface
        // ends level with it, so ground rasterised into a solid after the
        // solid would come up on the solid's top; solids laid over ground
        // afterwards cover it instead.
        bool any_walkable = false;
        for (std::size_t t = 0; t < tris_.size(); ++t) {
            if (control_.should_stop()) return stop();
            if (!in_.walkable[t] || !overlaps(tris_[t], cfg)) continue;
            // Ground that is too steep is still rasterised, but as an obstacle surface, so it
            // blocks instead of leaving a hole.
            const unsigned char area = walkable_area(t);
            any_walkable = any_walkable || area == RC_WALKABLE_AREA;
            if (!rasterize(ctx, t, area, *hf, cfg)) return fail("rasterising failed");
        }
        // Nothing after this point can create ground, so the tile is finished. True with no data
        // means an empty tile, which build_checked passes over.
        if (!any_walkable) return true;
        for (std::size_t i = 0; i < in_.solids.size(); ++i) {
            if (control_.should_stop()) return stop();
            if (overlaps(solid_bounds_[i], cfg) && !fill(ctx, in_.solids[i], solid_bounds_[i], *hf, cfg))
                return fail("filling a solid failed");
        }
        for (std::size_t t = 0; t < tris_.size(); ++t) {
            if (control_.should_stop()) return stop();
            if (!in_.walkable[t] && overlaps(tris_[t], cfg) && !rasterize(ctx, t, RC_NULL_AREA, *hf, cfg))
                return fail("rasterising failed");
        }
        if (control_.should_stop()) return stop();

        // The order matters. The first filter makes low obstacles, such as a kerb within the
        // climb, walkable; the next two remove ledges and places without headroom. Run last, the
        // first filter could bring back spans the others had removed.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

        CompactPtr chf(rcAllocCompactHeightfield());
        if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
            return fail("compacting the heightfield failed");
        // The compact form replaces the heightfield from here on. Freeing it now keeps peak memory
        // down while several threads each hold a tile.
        hf.reset();

        // Obstacle tops: everything inside an obstacle's box that stands
        // higher than a step above its base. The base level itself is left
        // alone so the ground around a turned box keeps its full extent.
        for (const NavMeshInput::Box& box : in_.carved) {
            if (box.max.x < cfg.bmin[0] || box.min.x > cfg.bmax[0] || box.max.z < cfg.bmin[2] || box.min.z > cfg.bmax[2])
                continue;
            // With a base at 0, a climb of 0.4 and a top at 1, the marked range starts at 0.4. A
            // box with its top at 0.3 is skipped.
            const float lo_y = box.min.y + s_.agent_climb;
            if (lo_y > box.max.y) continue; // no higher than a step: walkable
            const float lo[3] = {box.min.x, lo_y, box.min.z};
            // Span tops are rounded up to whole cells, so a surface may lie a little above the
            // box; two extra cells of height still catch it.
            const float hi[3] = {box.max.x, box.max.y + cfg.ch * 2.f, box.max.z};
            rcMarkBoxArea(&ctx, lo, hi, RC_NULL_AREA, *chf);
        }
        if (control_.should_stop()) return stop();
        // Erosion comes after the boxes are marked, so that the agent's radius is kept clear
        // around them as well as around walls. The regions then need the distance field of the
        // eroded area, so these three calls cannot change places.
        if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("eroding the walkable area failed");
        if (!rcBuildDistanceField(&ctx, *chf)) return fail("building the distance field failed");
        if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
            return fail("building regions failed");

        if (control_.should_stop()) return stop();
        ContoursPtr cset(rcAllocContourSet());
        if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
            return fail("tracing contours failed");
        // Erosion may have removed all the ground, which is no error: the tile stays empty.
        if (cset->nconts == 0) return true;
        PolyMeshPtr pmesh(rcAllocPolyMesh());
        if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("building polygons failed");
        DetailPtr dmesh(rcAllocPolyMeshDetail());
        if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
            return fail("building the detail mesh failed");
        if (pmesh->npolys == 0) return true;
        // Detour's packed tiles index vertices with 16 bits and refuse this many. Testing here
        // gives a message that says what to change.
        if (pmesh->nverts >= 0xffff) return fail("too many vertices in one tile (use a smaller tile_size)");
        // The query filter picks polygons by flag, so a polygon without nav_poly_walk would never
        // be found or crossed.
        for (int i = 0; i < pmesh->npolys; ++i)
            pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? nav_poly_walk : 0;

        // Fields not set below stay zero, so the tile has no off-mesh links. The pointers are only
        // borrowed: dtCreateNavMeshData copies everything into one block, and the Recast meshes
        // can be freed on return.
        dtNavMeshCreateParams p{};
        p.verts = pmesh->verts;
        p.vertCount = pmesh->nverts;
        p.polys = pmesh->polys;
        p.polyAreas = pmesh->areas;
        p.polyFlags = pmesh->flags;
        p.polyCount = pmesh->npolys;
        p.nvp = pmesh->nvp;
        p.detailMeshes = dmesh->meshes;
        p.detailVerts = dmesh->verts;
        p.detailVertsCount = dmesh->nverts;
        p.detailTris = dmesh->tris;
        p.detailTriCount = dmesh->ntris;
        // These three are in world units, unlike the cell counts in cfg.
        p.walkableHeight = s_.agent_height;
        p.walkableRadius = s_.agent_radius;
        p.walkableClimb = s_.agent_climb;
        p.tileX = tx;
        p.tileY = ty;
        p.tileLayer = 0;
        // The bounds come from the polygon mesh, not from cfg: contour building has already taken
        // the border off them.
        rcVcopy(p.bmin, pmesh->bmin);
        rcVcopy(p.bmax, pmesh->bmax);
        p.cs = cfg.cs;
        p.ch = cfg.ch;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&p, &data, &size)) return fail("packing the tile failed");
        out.data = data;
        out.size = size;
        out.polygons = pmesh->npolys;
        return true;
    }

private:
    // Touching counts as overlapping, so a triangle exactly on a tile's edge goes to both sides.
    static bool overlaps(const Tri& b, const rcConfig& cfg) {
        return b.max_x >= cfg.bmin[0] && b.min_x <= cfg.bmax[0] && b.max_z >= cfg.bmin[2] && b.min_z <= cfg.bmax[2];
    }

    const vec3& vertex(std::size_t t, int k) const { return in_.vertices[in_.indices[t * 3 + static_cast<std::size_t>(k)]]; }

    // The winding decides which way a triangle faces. Corners (0,0,0), (0,0,1), (1,0,0) give the
    // normal (0,1,0), which is walkable; the reverse order points down and is not. A triangle
    // without area has length 0 and is rejected before the division.
    unsigned char walkable_area(std::size_t t) const {
        const vec3 n = glm::cross(vertex(t, 1) - vertex(t, 0), vertex(t, 2) - vertex(t, 0));
        const float len = glm::length(n);
        return len > 0.f && n.y / len > walk_threshold_ ? RC_WALKABLE_AREA : RC_NULL_AREA;
    }

    bool rasterize(rcContext& ctx, std::size_t t, unsigned char area, rcHeightfield& hf, const rcConfig& cfg) const {
        return rcRasterizeTriangle(&ctx, dt_ptr(vertex(t, 0)), dt_ptr(vertex(t, 1)), dt_ptr(vertex(t, 2)), area, hf,
                                   cfg.walkableClimb);
    }

    // Rasterises the solid on its own, then adds to `hf` one obstacle span
    // per column from its lowest to its highest surface.
    bool fill(rcContext& ctx, const NavMeshInput::Solid& solid, const Tri& b, rcHeightfield& hf, const rcConfig& cfg) const {
        // The columns of the tile's grid that the solid's footprint touches, cut to the grid. A
        // minimum 1.3 m inside the grid with cells of 0.25 falls in column 5. A solid wholly
        // outside leaves an empty range and adds nothing.
        const int x0 = std::max(0, static_cast<int>(std::floor((b.min_x - cfg.bmin[0]) / cfg.cs)));
        const int z0 = std::max(0, static_cast<int>(std::floor((b.min_z - cfg.bmin[2]) / cfg.cs)));
        const int x1 = std::min(cfg.width - 1, static_cast<int>(std::floor((b.max_x - cfg.bmin[0]) / cfg.cs)));
        const int z1 = std::min(cfg.height - 1, static_cast<int>(std::floor((b.max_z - cfg.bmin[2]) / cfg.cs)));
        if (x0 > x1 || z0 > z1) return true;
        const int w = x1 - x0 + 1, h = z1 - z0 + 1;
        // The small grid is aligned with the tile's cells and shares its floor and cell height, so
        // span heights found in it can be used in `hf` without conversion.
        const float lo[3] = {cfg.bmin[0] + static_cast<float>(x0) * cfg.cs, cfg.bmin[1],
                             cfg.bmin[2] + static_cast<float>(z0) * cfg.cs};
        const float hi[3] = {cfg.bmin[0] + static_cast<float>(x1 + 1) * cfg.cs, cfg.bmax[1],
                             cfg.bmin[2] + static_cast<float>(z1 + 1) * cfg.cs};
        HeightfieldPtr sub(rcAllocHeightfield());
        if (!sub || !rcCreateHeightfield(&ctx, *sub, w, h, lo, hi, cfg.cs, cfg.ch)) return false;
        for (std::size_t t = solid.first; t < solid.first + solid.count; ++t)
            if (!rasterize(ctx, t, RC_NULL_AREA, *sub, cfg)) return false;
        for (int z = 0; z < h; ++z)
            for (int x = 0; x < w; ++x) {
                // Spans in a column run from low to high, so the first one has the lowest bottom.
                // Spans 3 to 4 and 20 to 21 become one span 3 to 21, which closes the hollow
                // inside where ground could otherwise count as walkable.
                const rcSpan* s = sub->spans[x + z * w];
                if (!s) continue;
                const unsigned short bottom = static_cast<unsigned short>(s->smin);
                unsigned short top = static_cast<unsigned short>(s->smax);
                for (; s; s = s->next) top = std::max(top, static_cast<unsigned short>(s->smax));
                if (!rcAddSpan(&ctx, hf, x0 + x, z0 + z, bottom, top, RC_NULL_AREA, cfg.walkableClimb)) return false;
            }
        return true;
    }

    // References, not copies: the input, settings and control must outlive the builder.
    const NavMeshInput& in_;
    const NavMeshSettings& s_;
    const NavBuildControl& control_;
    rcConfig cfg_{};
    vec3 bmin_{0.f}, bmax_{0.f};
    float walk_threshold_ = 0.f;
    std::vector<Tri> tris_;
    std::vector<Tri> solid_bounds_;
};

} // namespace

// Zero for a path with no corner or just one. Corners (0,0,0), (3,0,4), (3,0,10) give 5 + 6 = 11.
float NavPath::length() const {
    float d = 0.f;
    for (std::size_t i = 1; i < corners.size(); ++i) d += glm::distance(corners[i - 1], corners[i]);
    return d;
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because deleting the Impl needs its full type, which nav_mesh.h only declares.
NavMesh::~NavMesh() = default;

bool nav_tile_grid(vec3 bmin, vec3 bmax, const NavMeshSettings& s, NavTileGrid& out, std::string& error) {
    // Counted in double, so a huge level cannot overflow an integer before it is refused. The
    // negated comparison also refuses NaN.
    const double cells = std::ceil((static_cast<double>(bmax.x) - bmin.x) / s.cell_size) *
                         std::ceil((static_cast<double>(bmax.z) - bmin.z) / s.cell_size);
    if (!(cells <= static_cast<double>(nav_max_cells))) {
        error = fmt::format("the level is {:.0f} x {:.0f} m, {:.0f} cells at a cell size of {} m, beyond the limit of {} "
                            "cells",
                            bmax.x - bmin.x, bmax.z - bmin.z, cells, s.cell_size, nav_max_cells);
        return false;
    }
    int gw = 0, gh = 0;
    rcCalcGridSize(dt_ptr(bmin), dt_ptr(bmax), s.cell_size, &gw, &gh);
    // Rounds up, so the last tile may reach past the level: 400 cells in tiles of 64 make 7 tiles.
    const int tw = (gw + s.tile_size - 1) / s.tile_size, th = (gh + s.tile_size - 1) / s.tile_size;
    // Polygon ids are 32 bits: 10 of salt, the rest split between tiles
    // and the polygons of a tile.
    const long long tiles = static_cast<long long>(std::max(tw, 1)) * std::max(th, 1);
    if (tiles > nav_max_tiles) {
        error = fmt::format("the level is too large for a navigation mesh ({} x {} tiles)", tw, th);
        return false;
    }
    // 28 tiles round up to 32, which takes 5 bits and leaves 17 for 131072 polygons per tile. At
    // the limit of 1 << 14 tiles, 8 bits are left, or 256 polygons per tile.
    const int tile_bits = static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(tiles))));
    out.width = tw;
    out.height = th;
    out.params = dtNavMeshParams{};
    rcVcopy(out.params.orig, dt_ptr(bmin));
    out.params.tileWidth = static_cast<float>(s.tile_size) * s.cell_size;
    out.params.tileHeight = out.params.tileWidth;
    out.params.maxTiles = 1 << tile_bits;
    out.params.maxPolys = 1 << (nav_poly_id_bits - tile_bits);
    return true;
}

std::unique_ptr<NavMesh> NavMesh::build(const NavMeshInput& input, const NavMeshSettings& s, std::string& error,
                                        NavBuildControl* control) {
    error.clear();
    NavBuildControl none;
    NavBuildControl& c = control ? *control : none;
    // Reset first, so a control used for an earlier build does not report that build's stop.
    c.stopped = false;
    // The caller clamps and reports; clamped here again so no value reaches Recast out of range.
    NavMeshSettings clamped = s;
    std::vector<std::string> ignored;
    clamp_settings(clamped, ignored);
    return build_checked(input, clamped, error, c);
}

std::unique_ptr<NavMesh> NavMesh::build_checked(const NavMeshInput& input, const NavMeshSettings& s, std::string& error,
                                                NavBuildControl& control) {
    // The loops below and in TileBuilder index without checks and rely on this: one walkable flag
    // per three indices, indices within the vertices, and solids within the triangles.
    if (input.walkable.size() * 3 != input.indices.size() ||
        std::any_of(input.indices.begin(), input.indices.end(), [&](std::uint32_t i) { return i >= input.vertices.size(); }) ||
        std::any_of(input.solids.begin(), input.solids.end(),
                    [&](const NavMeshInput::Solid& so) { return so.first + so.count > input.triangle_count(); })) {
        error = "navigation input is inconsistent (indices, flags and solids do not match)";
        return nullptr;
    }
    if (!input.has_walkable()) return nullptr;

    vec3 bmin(FLT_MAX), bmax(-FLT_MAX);
    // Goes through the indices, not the vertices, so a vertex no triangle uses does not enlarge
    // the level.
    for (std::uint32_t i : input.indices) {
        bmin = glm::min(bmin, input.vertices[i]);
        bmax = glm::max(bmax, input.vertices[i]);
    }
    // The largest distance from the origin along one axis: x from -300 to 120 gives at least 300.
    const float reach = std::max({-bmin.x, -bmin.y, -bmin.z, bmax.x, bmax.y, bmax.z});
    if (!(reach <= nav_max_coordinate)) {
        error = fmt::format("the level reaches {:.0f} m from the origin, beyond the limit of {:.0f} m", reach,
                            nav_max_coordinate);
        return nullptr;
    }
    bmax.y += s.agent_height; // headroom above the highest ground
    NavTileGrid grid;
    if (!nav_tile_grid(bmin, bmax, s, grid, error)) return nullptr;
    const int tw = grid.width, th = grid.height;
    const dtNavMeshParams& params = grid.params;

    auto impl = std::make_unique<Impl>();
    impl->settings = s;
    impl->bmin = bmin;
    impl->bmax = bmax;
    impl->mesh = dtAllocNavMesh();
    impl->query = dtAllocNavMeshQuery();
    // From here on, an early return frees the mesh and query through Impl's destructor.
    if (!impl->mesh || !impl->query || dtStatusFailed(impl->mesh->init(&params))) {
        error = "out of memory for the navigation mesh";
        return nullptr;
    }
    // A big level's tiles are built on worker threads; the mesh takes them in order.
    TileBuilder builder(input, s, bmin, bmax, control);
    const int count = tw * th;
    // Sized once and never resized while threads run. Each worker writes only to the slots it
    // claimed, so no lock is needed.
    std::vector<TileData> built(static_cast<std::size_t>(count));
    std::atomic<int> next{0};
    const auto work = [&] {
        // The atomic counter hands out each index once. With 7 tiles per row, index 16 is tile (2,
        // 2).
        for (int i = next++; i < count && !control.should_stop(); i = next++)
            builder.build(i % tw, i / tw, built[static_cast<std::size_t>(i)]);
    };
    // The calling thread works too, so at most four threads build. hardware_concurrency may return
    // 0 when unknown; the clamp turns the resulting -1 into no helpers.
    const int helpers = count < 4 ? 0 : std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 3);
    std::vector<std::thread> pool;
    for (int i = 0; i < helpers; ++i) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    // Both tests are needed: a tile broken off midway carries the `stopped` mark, but a tile that
    // was never started looks just like an empty one.
    if (control.should_stop() || std::any_of(built.begin(), built.end(), [](const TileData& t) { return t.stopped; })) {
        control.stopped = true;
        return nullptr;
    }
    for (TileData& t : built) {
        if (!t.error.empty()) {
            error = t.error;
            return nullptr;
        }
        if (!t.data) continue;
        // On success the mesh takes over the data and frees it later. On failure it does not, so
        // `data` is left set for TileData to free.
        if (dtStatusFailed(impl->mesh->addTile(t.data, t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            error = "adding a tile to the navigation mesh failed";
            return nullptr;
        }
        t.data = nullptr; // the mesh owns it now
        impl->polygons += t.polygons;
    }
    if (impl->polygons == 0) {
        error = fmt::format("no walkable area is left for an agent of radius {} and height {}", s.agent_radius,
                            s.agent_height);
        return nullptr;
    }
    // 2048 is the number of search nodes. A search that runs out of them returns the best path so
    // far, which find_path reports as partial.
    if (dtStatusFailed(impl->query->init(impl->mesh, 2048))) {
        error = "out of memory for the navigation query";
        return nullptr;
    }
    impl->filter.setIncludeFlags(nav_poly_walk);
    impl->filter.setExcludeFlags(0);
    return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

int NavMesh::polygon_count() const { return impl_->polygons; }
const NavMeshSettings& NavMesh::settings() const { return impl_->settings; }
vec3 NavMesh::bounds_min() const { return impl_->bmin; }
vec3 NavMesh::bounds_max() const { return impl_->bmax; }

float NavMesh::surface_offset() const { return impl_->settings.cell_height * 0.5f; }

bool NavMesh::nearest_point(vec3 p, vec3 extent, vec3& out) const {
    dtPolyRef ref = 0;
    float pt[3];
    // Detour reports success even when the box holds no polygon, leaving the reference 0, so both
    // must be tested before `pt` is read.
    if (dtStatusFailed(impl_->query->findNearestPoly(dt_ptr(p), dt_ptr(extent), &impl_->filter, &ref, pt)) || !ref)
        return false;
    out = to_vec3(pt) - vec3(0.f, surface_offset(), 0.f);
    return true;
}

// Snaps both ends to the mesh, searches a corridor of polygons, then pulls it straight into
// corners. Although const, it uses the node pool of the shared query object, so two threads must
// not search the same mesh at once.
NavPath NavMesh::find_path(vec3 from, vec3 to) const {
    constexpr int max_polys = 512;
    NavPath path;
    const Impl& m = *impl_;
    const vec3 ext = m.settings.destination_extent;
    dtPolyRef start = 0, end = 0;
    float spos[3], epos[3];
    if (dtStatusFailed(m.query->findNearestPoly(dt_ptr(from), dt_ptr(ext), &m.filter, &start, spos)) || !start)
        return path;
    if (dtStatusFailed(m.query->findNearestPoly(dt_ptr(to), dt_ptr(ext), &m.filter, &end, epos)) || !end)
        return path;
    dtPolyRef polys[max_polys];
    int npolys = 0;
    const dtStatus st = m.query->findPath(start, end, spos, epos, &m.filter, polys, &npolys, max_polys);
    if (dtStatusFailed(st) || npolys == 0) return path;
    // A corridor of more than 512 polygons is cut at the far end, so its last polygon is not `end`
    // and the path counts as partial.
    path.status = (dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != end) ? PathStatus::partial
                                                                                     : PathStatus::complete;
    // Moves the goal onto the last polygon reached; otherwise the straight path would aim at a
    // point outside the corridor.
    if (polys[npolys - 1] != end) m.query->closestPointOnPoly(polys[npolys - 1], epos, epos, nullptr);
    float straight[max_polys * 3];
    int n = 0;
    m.query->findStraightPath(spos, epos, polys, npolys, straight, nullptr, nullptr, &n, max_polys);
    for (int i = 0; i < n; ++i) path.corners.push_back(to_vec3(straight + i * 3) - vec3(0.f, surface_offset(), 0.f));
    return path;
}

} // namespace engine

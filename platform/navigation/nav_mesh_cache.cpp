// Keeping a built navigation mesh on disk: the file holds the Detour tiles
// as built, under the hash of the input and settings they were built from,
// with a checksum so a damaged file is rebuilt rather than trusted.
//
// The checksum only catches accidents: anyone who can write the save's
// folder can write a file with a good one. So everything read is checked
// before Detour sees it (Detour trusts its tile bytes completely): every
// count and size against the file's length and the mesh's limits, every
// index inside a tile against what it indexes. A file that fails is one
// line and a rebuild, as a missing one is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <random>
#include <system_error>
#include <utility>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <fmt/format.h>

#include "platform/navigation/internal/detour_mesh.h"
#include "platform/navigation/nav_mesh.h"

namespace engine {

namespace {

// Starts every file and is hashed into every key, so changing these bytes turns away the files
// saved before.
constexpr char magic[8] = {'F', 'P', 'S', 'N', 'A', 'V', '0', '1'};

struct Hasher {
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        // Takes the object's raw bytes, so T should be a plain type without padding. 0.f and -0.f
        // compare equal but hash differently.
        bytes(&v, sizeof v);
    }
    void vec(vec3 v) {
        value(v.x);
        value(v.y);
        value(v.z);
    }
};

// Appends plain values to a byte buffer, and reads them back with bounds checks.
struct Writer {
    std::vector<unsigned char> out;
    void bytes(const void* p, std::size_t n) {
        // resize and copy: an insert of the range trips a false out-of-bounds
        // warning in optimised builds of g++ 12.
        if (n == 0) return;
        const std::size_t at = out.size();
        out.resize(at + n);
        std::memcpy(out.data() + at, p, n);
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};
struct Reader {
    const std::vector<unsigned char>& in;
    std::size_t at = 0;
    bool bytes(void* p, std::size_t n) {
        if (n > in.size() - at) return false;
        std::memcpy(p, in.data() + at, n);
        at += n;
        return true;
    }
    template <class T>
    bool value(T& v) {
        return bytes(&v, sizeof v);
    }
    std::size_t left() const { return in.size() - at; }
};

std::string errno_text(int e) { return std::error_code(e, std::generic_category()).message(); }

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

enum class CacheRead { missing, read, refused };

// The whole cache file, if it is a regular file within the size limit. A
// link is not followed and a FIFO or device is not waited on.
CacheRead read_file(const std::filesystem::path& file, std::vector<unsigned char>& out, std::string& why) {
    const Fd f(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (f.fd < 0) {
        const int e = errno;
        if (e == ENOENT) return CacheRead::missing;
        why = e == ELOOP ? "a symbolic link, not a file (not followed)" : fmt::format("cannot be read ({})", errno_text(e));
        return CacheRead::refused;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        why = fmt::format("cannot be read ({})", errno_text(errno));
        return CacheRead::refused;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return CacheRead::refused;
    }
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > nav_cache_max_bytes) {
        why = fmt::format("{} bytes, beyond the limit of {} bytes for a navigation mesh file", st.st_size,
                          nav_cache_max_bytes);
        return CacheRead::refused;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(f.fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = fmt::format("cannot be read ({})", errno_text(errno));
            return CacheRead::refused;
        }
        if (n == 0) {
            why = "shorter than its size (changed while read)";
            return CacheRead::refused;
        }
        got += static_cast<std::size_t>(n);
    }
    return CacheRead::read;
}

bool write_all(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The temporary names a write under `name` uses: "<name>.<16 hex digits>.part".
bool is_part_of(const std::string& entry, const std::string& name) {
    constexpr std::size_t digits = 16;
    if (entry.size() != name.size() + 1 + digits + 5 || entry.compare(0, name.size(), name) != 0 ||
        entry[name.size()] != '.' || entry.compare(entry.size() - 5, 5, ".part") != 0)
        return false;
    for (std::size_t i = name.size() + 1; i < name.size() + 1 + digits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

// What an earlier write under `name` left when the game was killed in the
// middle of it. Only one copy of the game writes in a save's folder at a time.
void remove_leftovers(int dir, const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (is_part_of(entry, name)) ::unlinkat(dir, entry.c_str(), 0); // a link is removed, not followed
    }
}

// Writes `bytes` as `file`: into a new file of a fresh name beside it
// (created exclusively, never through a link), synced, then renamed over
// `file`, so a crash leaves the old file or the new one, and a link planted
// in the folder is never written through.
bool write_file(const std::filesystem::path& file, const std::vector<unsigned char>& bytes, std::string& error) {
    std::error_code ec;
    const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::filesystem::create_directories(folder, ec);
    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) {
        error = fmt::format("cannot write in {} ({})", folder.string(), errno_text(errno));
        return false;
    }
    const std::string name = file.filename().string();
    remove_leftovers(dir.fd, folder, name);
    std::string part;
    int fd = -1;
    std::random_device random;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        part = fmt::format("{}.{:08x}{:08x}.part", name, random(), random());
        fd = ::openat(dir.fd, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = fmt::format("cannot write {} ({})", (folder / part).string(), errno_text(errno));
        return false;
    }
    const Fd out(fd);
    if (!write_all(out.fd, bytes.data(), bytes.size()) || ::fsync(out.fd) != 0) {
        error = fmt::format("cannot write {} ({})", (folder / part).string(), errno_text(errno));
        ::unlinkat(dir.fd, part.c_str(), 0);
        return false;
    }
    if (::renameat(dir.fd, part.c_str(), dir.fd, name.c_str()) != 0) {
        error = fmt::format("cannot write {} ({})", file.string(), errno_text(errno));
        ::unlinkat(dir.fd, part.c_str(), 0);
        return false;
    }
    ::fsync(dir.fd); // the rename itself; the file is whole either way
    return true;
}

// ---- checking what is read -------------------------------------------------------
bool finite(const float* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

std::uint64_t align4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// Furthest a stored point may lie from the origin: the level's limit plus
// the headroom and border the builder adds round it.
constexpr float max_stored_coordinate = nav_max_coordinate * 1.01f + 1000.f;

// Edge tests Detour may make joining the tiles of one file (about a second).
constexpr double nav_max_join_work = 2e8;

bool within_limits(const float* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::fabs(v[i]) <= max_stored_coordinate)) return false;
    return true;
}

// The mesh parameters and bounds as read: finite, within the limits, and
// exactly those the builder derives from the bounds and settings.
bool check_params(const dtNavMeshParams& p, vec3 bmin, vec3 bmax, const NavMeshSettings& s, NavTileGrid& grid,
                  std::string& why) {
    if (!finite(p.orig, 3) || !std::isfinite(p.tileWidth) || !std::isfinite(p.tileHeight)) {
        why = "mesh parameters are not finite numbers";
        return false;
    }
    if (!(p.tileWidth > 0.f) || !(p.tileHeight > 0.f)) {
        why = fmt::format("tile size {} x {} is not positive", p.tileWidth, p.tileHeight);
        return false;
    }
    const auto bits = [](int n) { return static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(n)))); };
    if (p.maxTiles < 1 || p.maxPolys < 1 || p.maxTiles > nav_max_tiles || p.maxPolys > (1 << nav_poly_id_bits) ||
        bits(p.maxTiles) + bits(p.maxPolys) > nav_poly_id_bits) {
        why = fmt::format("{} tiles of {} polygons do not fit the {} bits of a polygon id", p.maxTiles, p.maxPolys,
                          nav_poly_id_bits);
        return false;
    }
    if (!finite(&bmin.x, 3) || !finite(&bmax.x, 3) || !within_limits(&bmin.x, 3) || !within_limits(&bmax.x, 3) ||
        !within_limits(p.orig, 3) || bmin.x > bmax.x || bmin.y > bmax.y || bmin.z > bmax.z) {
        why = "bounds are not finite, inverted or beyond the level limits";
        return false;
    }
    std::string grid_error;
    if (!nav_tile_grid(bmin, bmax, s, grid, grid_error)) {
        why = grid_error;
        return false;
    }
    const dtNavMeshParams& want = grid.params;
    if (std::memcmp(p.orig, want.orig, sizeof p.orig) != 0 || p.tileWidth != want.tileWidth ||
        p.tileHeight != want.tileHeight || p.maxTiles != want.maxTiles || p.maxPolys != want.maxPolys) {
        why = "mesh parameters do not match its bounds and the settings";
        return false;
    }
    return true;
}

// What joining a tile to its neighbours costs: Detour matches every portal
// edge on a side against every polygon of the tile beyond it.
struct TileSummary {
    int polygons = 0;
    int portals[4] = {}; // per side: x+, z+, x-, z- (Detour's sides 0, 2, 4, 6)
};

// The shape of the polygons, on the tile's grid of cells as the builder
// laid them: each convex and simple, wound as the builder winds them, with
// area; each shared edge shared both ways; each portal on the tile's edge
// it leads out of; every vertex within the tile. Detour's ray walk from
// polygon to polygon ends only because of this (a neighbour is always
// further along the ray, and a ray never goes back to a tile it left).
bool check_geometry(const dtMeshHeader& h, const float* vert, const dtPoly* poly, const NavMeshSettings& s,
                    TileSummary& summary, std::string& why) {
    const int cells = s.tile_size;
    std::vector<std::pair<long long, long long>> at(static_cast<std::size_t>(h.vertCount)); // cell x, z
    for (int v = 0; v < h.vertCount; ++v) {
        long long cell[2] = {};
        for (int a = 0; a < 2; ++a) {
            const int axis = a * 2;
            const float p = vert[v * 3 + axis];
            const float rel = (p - h.bmin[axis]) / s.cell_size;
            const float slack = std::max(0.01f * s.cell_size, 4.f * (std::nextafter(std::fabs(p), INFINITY) - std::fabs(p)));
            const long long c = std::llround(std::clamp(rel, -1.f, static_cast<float>(cells) + 1.f));
            if (c < 0 || c > cells || !(std::fabs(h.bmin[axis] + static_cast<float>(c) * s.cell_size - p) <= slack)) {
                why = fmt::format("vertex {} is off the tile's grid of cells", v);
                return false;
            }
            cell[a] = c;
        }
        at[static_cast<std::size_t>(v)] = {cell[0], cell[1]};
    }
    summary.polygons = h.polyCount;
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = poly[i];
        const int n = p.vertCount;
        const auto corner = [&](int j) { return at[p.verts[(j % n + n) % n]]; };
        long long area = 0;
        double turning = 0.0;
        for (int j = 0; j < n; ++j) {
            const auto [ax, az] = corner(j - 1);
            const auto [bx, bz] = corner(j);
            const auto [cx, cz] = corner(j + 1);
            const long long ux = bx - ax, uz = bz - az, wx = cx - bx, wz = cz - bz;
            const long long cross = ux * wz - uz * wx;
            // The builder winds clockwise seen from above (negative in x, z).
            if ((ux == 0 && uz == 0) || cross > 0) {
                why = fmt::format("polygon {} is not convex", i);
                return false;
            }
            area += bx * cz - cx * bz;
            turning += std::atan2(static_cast<double>(cross), static_cast<double>(ux * wx + uz * wz));
        }
        if (area >= 0 || std::fabs(turning + 2.0 * std::numbers::pi) > 1.0) {
            why = fmt::format("polygon {} has no area or winds more than once", i);
            return false;
        }
        for (int j = 0; j < n; ++j) {
            const unsigned va = p.verts[j], vb = p.verts[(j + 1) % n];
            const unsigned nei = p.neis[j];
            if (nei == 0) continue;
            if (nei & DT_EXT_LINK) {
                const int side = static_cast<int>(nei & 0xffu);
                const int axis = side == 0 || side == 4 ? 0 : 1;
                const long long edge = side == 0 || side == 2 ? cells : 0;
                const auto coord = [&](unsigned v) { return axis == 0 ? at[v].first : at[v].second; };
                if (coord(va) != edge || coord(vb) != edge) {
                    why = fmt::format("polygon {} has a portal off the tile's side", i);
                    return false;
                }
                ++summary.portals[side / 2];
                continue;
            }
            const int k = static_cast<int>(nei) - 1;
            const dtPoly& q = poly[k];
            bool back = false;
            for (int m = 0; m < q.vertCount && k != i; ++m)
                back |= q.verts[m] == vb && q.verts[(m + 1) % q.vertCount] == va && q.neis[m] == i + 1;
            if (!back) {
                why = fmt::format("polygon {} and its neighbour {} do not share the edge both ways", i, k);
                return false;
            }
        }
    }
    return true;
}

// One tile's bytes as Detour lays them out (dtCreateNavMeshData), checked
// so that nothing Detour or a query does with them reads or writes outside
// them: the header, the sizes its counts imply against the tile's length,
// and every index stored inside. `data` is aligned (it came from dtAlloc).
bool check_tile(const unsigned char* data, std::size_t size, const NavTileGrid& grid, const NavMeshSettings& s,
                TileSummary& summary, std::string& why) {
    const std::uint64_t header_size = align4(sizeof(dtMeshHeader));
    if (size < header_size) {
        why = fmt::format("{} bytes, shorter than a tile header", size);
        return false;
    }
    const auto& h = *reinterpret_cast<const dtMeshHeader*>(data);
    if (h.magic != DT_NAVMESH_MAGIC) {
        why = "not a Detour tile (magic)";
        return false;
    }
    if (h.version != DT_NAVMESH_VERSION) {
        why = fmt::format("Detour tile version {}, not {}", h.version, DT_NAVMESH_VERSION);
        return false;
    }
    if (h.x < 0 || h.x >= grid.width || h.y < 0 || h.y >= grid.height || h.layer != 0) {
        why = fmt::format("position {},{} layer {} outside the mesh's {} x {} tiles", h.x, h.y, h.layer, grid.width,
                          grid.height);
        return false;
    }
    // Counts first, each bounded by the tile's length, so the sizes below cannot overflow.
    const std::int64_t limit = static_cast<std::int64_t>(size);
    const std::pair<const char*, int> counts[] = {
        {"polygon", h.polyCount},           {"vertex", h.vertCount},        {"link", h.maxLinkCount},
        {"detail mesh", h.detailMeshCount}, {"detail vertex", h.detailVertCount},
        {"detail triangle", h.detailTriCount}, {"tree node", h.bvNodeCount}, {"off-mesh link", h.offMeshConCount}};
    for (const auto& [what, n] : counts) {
        if (n < 0 || n > limit) {
            why = fmt::format("{} count {} does not fit its {} bytes", what, n, size);
            return false;
        }
    }
    const auto count = [](int n) { return static_cast<std::uint64_t>(n); };
    const std::uint64_t verts = align4(sizeof(float) * 3 * count(h.vertCount));
    const std::uint64_t polys = align4(sizeof(dtPoly) * count(h.polyCount));
    const std::uint64_t links = align4(sizeof(dtLink) * count(h.maxLinkCount));
    const std::uint64_t details = align4(sizeof(dtPolyDetail) * count(h.detailMeshCount));
    const std::uint64_t detail_verts = align4(sizeof(float) * 3 * count(h.detailVertCount));
    const std::uint64_t detail_tris = align4(4 * count(h.detailTriCount));
    const std::uint64_t nodes = align4(sizeof(dtBVNode) * count(h.bvNodeCount));
    const std::uint64_t cons = align4(sizeof(dtOffMeshConnection) * count(h.offMeshConCount));
    const std::uint64_t need = header_size + verts + polys + links + details + detail_verts + detail_tris + nodes + cons;
    if (need != size) {
        why = fmt::format("its counts take {} bytes, the tile has {}", need, size);
        return false;
    }
    // The builder packs at least one polygon; vertex numbers are 16 bits;
    // Detour writes the last link slot unconditionally; every polygon has a
    // detail mesh; the game makes no off-mesh links.
    if (h.polyCount < 1 || h.polyCount > grid.params.maxPolys || h.vertCount < 3 || h.vertCount >= 0xffff ||
        h.maxLinkCount < 1 || h.detailMeshCount != h.polyCount || h.offMeshConCount != 0 ||
        h.offMeshBase != h.polyCount) {
        why = fmt::format("counts out of range ({} polygons, {} vertices, {} links, {} detail meshes, {} off-mesh links)",
                          h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.offMeshConCount);
        return false;
    }
    const float quant = 1.f / s.cell_size;
    if (!std::isfinite(h.walkableHeight) || !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb) ||
        !finite(h.bmin, 3) || !finite(h.bmax, 3) || !within_limits(h.bmin, 3) || !within_limits(h.bmax, 3) ||
        h.bvQuantFactor != quant) {
        why = "header values are not finite or do not match the settings";
        return false;
    }
    for (int i = 0; i < 3; ++i)
        // A query box is quantised to 16 bits within the tile's bounds.
        if (!(h.bmin[i] <= h.bmax[i]) || !((h.bmax[i] - h.bmin[i]) * quant < 65535.f)) {
            why = "tile bounds are inverted or too large";
            return false;
        }

    const unsigned char* at = data + header_size;
    const auto* vert = reinterpret_cast<const float*>(at);
    at += verts;
    const auto* poly = reinterpret_cast<const dtPoly*>(at);
    at += polys + links;
    const auto* detail = reinterpret_cast<const dtPolyDetail*>(at);
    at += details;
    const auto* detail_vert = reinterpret_cast<const float*>(at);
    at += detail_verts;
    const unsigned char* detail_tri = at;
    at += detail_tris;
    const auto* node = reinterpret_cast<const dtBVNode*>(at);

    const std::size_t vert_floats = 3 * static_cast<std::size_t>(h.vertCount);
    const std::size_t detail_floats = 3 * static_cast<std::size_t>(h.detailVertCount);
    if (!finite(vert, vert_floats) || !within_limits(vert, vert_floats) || !finite(detail_vert, detail_floats) ||
        !within_limits(detail_vert, detail_floats)) {
        why = "vertices are not finite or beyond the level limits";
        return false;
    }
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = poly[i];
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.getType() != DT_POLYTYPE_GROUND) {
            why = fmt::format("polygon {} has {} corners or type {}", i, p.vertCount, p.getType());
            return false;
        }
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) {
                why = fmt::format("polygon {} uses vertex {} of {}", i, p.verts[j], h.vertCount);
                return false;
            }
            // 0: a wall; 1..n: polygon n-1 of this tile; or a portal out of one of the four sides.
            const unsigned n = p.neis[j];
            const unsigned side = n & 0xffu;
            const bool inner = (n & DT_EXT_LINK) == 0 && n <= static_cast<unsigned>(h.polyCount);
            const bool portal = (n & DT_EXT_LINK) != 0 && (n & 0x7f00u) == 0 && side % 2 == 0 && side <= 6;
            if (!inner && !portal) {
                why = fmt::format("polygon {} has neighbour {:#x} (of {} polygons)", i, n, h.polyCount);
                return false;
            }
        }
        const dtPolyDetail& d = detail[i];
        if (std::uint64_t{d.vertBase} + d.vertCount > count(h.detailVertCount) ||
            std::uint64_t{d.triBase} + d.triCount > count(h.detailTriCount)) {
            why = fmt::format("polygon {}'s detail mesh lies outside the tile's detail data", i);
            return false;
        }
        // The nearest point on a polygon is sought along the boundary edges
        // of its detail triangles; with none Detour reads through a null pointer.
        bool boundary = false;
        for (unsigned t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = detail_tri + (std::size_t{d.triBase} + t) * 4;
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= p.vertCount + d.vertCount) {
                    why = fmt::format("polygon {}'s detail triangle {} uses vertex {} of {}", i, t, tri[k],
                                      p.vertCount + d.vertCount);
                    return false;
                }
            for (int k = 0; k < 3; ++k) boundary |= (dtGetDetailTriEdgeFlags(tri[3], k) & DT_DETAIL_EDGE_BOUNDARY) != 0;
        }
        if (!boundary) {
            why = fmt::format("polygon {}'s detail mesh has no edge on its boundary", i);
            return false;
        }
    }
    if (!check_geometry(h, vert, poly, s, summary, why)) return false;
    // The tree is walked in order: a leaf names a polygon, any other node
    // the number of nodes to skip, which must stay within the tree.
    for (int i = 0; i < h.bvNodeCount; ++i) {
        const int n = node[i].i;
        if (n >= 0 ? n >= h.polyCount : n < -(h.bvNodeCount - i)) {
            why = fmt::format("tree node {} points to {} (of {} polygons, {} nodes)", i, n, h.polyCount, h.bvNodeCount);
            return false;
        }
    }
    return true;
}

struct TileFree {
    void operator()(unsigned char* p) const { dtFree(p); }
};

} // namespace

std::uint64_t nav_cache_checksum(const unsigned char* data, std::size_t size) {
    Hasher h;
    h.bytes(data, size);
    return h.h;
}

// Order counts: the same triangles listed differently give another key. Crowd settings such as
// max_agents and near_distance are left out, so changing them still finds the file built earlier.
std::uint64_t nav_mesh_key(const NavMeshInput& in, const NavMeshSettings& s) {
    Hasher h;
    h.bytes(magic, sizeof magic);
    // Each count goes in ahead of its elements, so the boundary between two lists is part of the
    // key and not just their joined bytes.
    h.value(in.vertices.size());
    for (const vec3& v : in.vertices) h.vec(v);
    h.value(in.indices.size());
    if (!in.indices.empty()) h.bytes(in.indices.data(), in.indices.size() * sizeof in.indices[0]);
    h.value(in.walkable.size());
    if (!in.walkable.empty()) h.bytes(in.walkable.data(), in.walkable.size());
    h.value(in.solids.size());
    for (const auto& so : in.solids) {
        h.value(so.first);
        h.value(so.count);
    }
    h.value(in.carved.size());
    for (const auto& b : in.carved) {
        h.vec(b.min);
        h.vec(b.max);
    }
    // Every setting the mesh or its queries depend on.
    for (float f : {s.agent_radius, s.agent_height, s.agent_climb, s.agent_max_slope, s.cell_size, s.cell_height,
                    s.min_region_size, s.merge_region_size, s.edge_max_length, s.edge_max_error,
                    s.detail_sample_distance, s.detail_sample_max_error})
        h.value(f);
    h.value(s.tile_size);
    return h.h;
}

bool NavMesh::save(const std::filesystem::path& file, std::uint64_t key, std::string& error) const {
    const Impl& m = *impl_;
    Writer w;
    w.bytes(magic, sizeof magic);
    w.value(key);
    w.value(*m.mesh->getParams());
    w.value(m.polygons);
    w.value(m.bmin);
    w.value(m.bmax);
    std::int32_t tiles = 0;
    const dtNavMesh& mesh = *m.mesh;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* t = mesh.getTile(i);
        if (t && t->header && t->dataSize > 0) ++tiles;
    }
    w.value(tiles);
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* t = mesh.getTile(i);
        if (!t || !t->header || t->dataSize <= 0) continue;
        w.value(static_cast<std::int32_t>(t->dataSize));
        w.bytes(t->data, static_cast<std::size_t>(t->dataSize));
    }
    w.value(nav_cache_checksum(w.out.data(), w.out.size()));
    if (w.out.size() > nav_cache_max_bytes) {
        // It would be refused when read back.
        error = fmt::format("the mesh takes {} bytes, beyond the limit of {} bytes for a navigation mesh file",
                            w.out.size(), nav_cache_max_bytes);
        return false;
    }
    return write_file(file, w.out, error);
}

std::unique_ptr<NavMesh> NavMesh::load(const std::filesystem::path& file, std::uint64_t key,
                                       const NavMeshSettings& settings, std::string& error) {
    error.clear();
    std::vector<unsigned char> data;
    std::string why;
    switch (read_file(file, data, why)) {
    case CacheRead::missing: return nullptr; // no cache yet: not an error
    case CacheRead::refused: error = fmt::format("{}: {}", file.string(), why); return nullptr;
    case CacheRead::read: break;
    }
    std::unique_ptr<NavMesh> mesh = from_cache(data, key, settings, error);
    if (!mesh) error = fmt::format("{}: {}", file.string(), error);
    return mesh;
}

std::unique_ptr<NavMesh> NavMesh::from_cache(const std::vector<unsigned char>& file, std::uint64_t key,
                                             const NavMeshSettings& given, std::string& error) {
    error.clear();
    const auto bad = [&](std::string what) {
        error = std::move(what);
        return nullptr;
    };
    const auto damaged = [&](const std::string& what) { return bad(fmt::format("damaged ({})", what)); };
    if (file.size() < sizeof magic + sizeof(std::uint64_t) * 2) return bad("too short");
    const std::size_t body = file.size() - sizeof(std::uint64_t);
    std::uint64_t stored = 0;
    std::memcpy(&stored, file.data() + body, sizeof stored);
    if (stored != nav_cache_checksum(file.data(), body)) return bad("damaged (checksum)");

    // The settings as the builder used them, so the parameters derived from them compare equal.
    NavMeshSettings settings = given;
    std::vector<std::string> ignored;
    clamp_settings(settings, ignored);

    const std::vector<unsigned char> data(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(body));
    Reader r{data};
    char m[sizeof magic];
    std::uint64_t k = 0;
    dtNavMeshParams params{};
    auto impl = std::make_unique<Impl>();
    std::int32_t tiles = 0;
    if (!r.bytes(m, sizeof m) || std::memcmp(m, magic, sizeof m) != 0) return bad("not a navigation mesh file");
    if (!r.value(k) || k != key) return bad("built from other input");
    if (!r.value(params) || !r.value(impl->polygons) || !r.value(impl->bmin) || !r.value(impl->bmax) || !r.value(tiles))
        return damaged("header");
    NavTileGrid grid;
    std::string why;
    if (!check_params(params, impl->bmin, impl->bmax, settings, grid, why)) return damaged(why);
    if (tiles < 0 || tiles > params.maxTiles || tiles > grid.width * grid.height)
        return damaged(fmt::format("{} tiles in a mesh of {} x {} tiles", tiles, grid.width, grid.height));
    if (static_cast<std::size_t>(tiles) > r.left() / (sizeof(std::int32_t) + sizeof(dtMeshHeader)))
        return damaged(fmt::format("{} tiles do not fit in the file's {} bytes", tiles, file.size()));
    if (impl->polygons <= 0) return damaged("no polygons");

    impl->settings = settings;
    impl->mesh = dtAllocNavMesh();
    impl->query = dtAllocNavMeshQuery();
    if (!impl->mesh || !impl->query || dtStatusFailed(impl->mesh->init(&params))) return bad("out of memory");
    // Every tile is checked before any joins the mesh: joining costs
    // portals times polygons next door, and is bounded first.
    std::map<std::pair<int, int>, TileSummary> taken;
    std::vector<std::unique_ptr<unsigned char, TileFree>> checked;
    std::vector<std::int32_t> sizes;
    long long polygons = 0;
    for (std::int32_t i = 0; i < tiles; ++i) {
        std::int32_t size = 0;
        if (!r.value(size) || size <= 0 || static_cast<std::size_t>(size) > r.left())
            return damaged(fmt::format("tile {}: {} bytes, past the end of the file", i, size));
        std::unique_ptr<unsigned char, TileFree> tile(
            static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM)));
        if (!tile) return bad("out of memory");
        r.bytes(tile.get(), static_cast<std::size_t>(size));
        TileSummary summary;
        if (!check_tile(tile.get(), static_cast<std::size_t>(size), grid, settings, summary, why))
            return damaged(fmt::format("tile {}: {}", i, why));
        const auto& header = *reinterpret_cast<const dtMeshHeader*>(tile.get());
        if (!taken.emplace(std::pair{header.x, header.y}, summary).second)
            return damaged(fmt::format("tile {}: the place {},{} is taken by an earlier tile", i, header.x, header.y));
        polygons += header.polyCount;
        checked.push_back(std::move(tile));
        sizes.push_back(size);
    }
    double joining = 0.0;
    for (const auto& [place, t] : taken) {
        const std::pair<int, int> beyond[4] = {{place.first + 1, place.second}, {place.first, place.second + 1},
                                               {place.first - 1, place.second}, {place.first, place.second - 1}};
        for (int side = 0; side < 4; ++side)
            if (const auto next = taken.find(beyond[side]); next != taken.end())
                joining += static_cast<double>(t.portals[side]) * next->second.polygons * DT_VERTS_PER_POLYGON;
    }
    if (joining > nav_max_join_work)
        return damaged(fmt::format("tiles too dense to join ({:.0f} edge tests)", joining));
    for (std::size_t i = 0; i < checked.size(); ++i) {
        if (dtStatusFailed(impl->mesh->addTile(checked[i].get(), sizes[i], DT_TILE_FREE_DATA, 0, nullptr)))
            return damaged(fmt::format("tile {}: rejected by the mesh", i));
        checked[i].release(); // the mesh owns it now
    }
    if (r.at != data.size()) return damaged(fmt::format("{} bytes after the last tile", r.left()));
    if (polygons != impl->polygons)
        return damaged(fmt::format("{} polygons in the header, {} in the tiles", impl->polygons, polygons));
    if (dtStatusFailed(impl->query->init(impl->mesh, 2048))) return bad("out of memory for the navigation query");
    impl->filter.setIncludeFlags(nav_poly_walk);
    impl->filter.setExcludeFlags(0);
    return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

} // namespace engine

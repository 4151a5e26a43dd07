// Keeping a built navigation mesh on disk: the file holds the Detour tiles
// as built, under the hash of the input and settings they were built from,
// with a checksum so a damaged file is rebuilt rather than trusted.
#include <cstring>
#include <fstream>
#include <system_error>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <fmt/format.h>

#include "platform/navigation/detour_mesh.h"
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
    // Values are packed end to end with no type or length marks, so Reader must ask for the same
    // types in the same order.
    std::vector<unsigned char> out;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        out.insert(out.end(), b, b + n);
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
        // at never passes in.size(), so the subtraction cannot wrap, whereas at + n could for a
        // huge n. A refused read leaves both p and at as they were.
        if (n > in.size() - at) return false;
        std::memcpy(p, in.data() + at, n);
        at += n;
        return true;
    }
    template <class T>
    bool value(T& v) {
        return bytes(&v, sizeof v);
    }
};

} // namespace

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

// The layout is magic, key, mesh parameters, polygon count, bounds, tile count, then size and data
// per tile, and the checksum last. load() reads the same sequence, so a change here needs the same
// change there and a new magic.
bool NavMesh::save(const std::filesystem::path& file, std::uint64_t key, std::string& error) const {
    const Impl& m = *impl_;
    Writer w;
    w.bytes(magic, sizeof magic);
    w.value(key);
    w.value(*m.mesh->getParams());
    w.value(m.polygons);
    w.value(m.bmin);
    w.value(m.bmax);
    // load() needs the count before the first tile, so the slots are walked twice. Both loops must
    // apply the same test, or the count would disagree with the tiles that follow.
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
    // Covers all bytes so far, the magic and key included, but not itself, as it is appended
    // afterwards.
    Hasher check;
    check.bytes(w.out.data(), w.out.size());
    w.value(check.h);

    // Written aside and moved into place, so a crash mid-write leaves no half file.
    std::error_code ec;
    // ec is not looked at here: if the folder could not be made, opening the part file fails and
    // is reported below.
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path part = file.string() + ".part";
    {
        // The inner scope closes the stream before the rename, so the file is not moved while
        // still open for writing.
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(w.out.data()), static_cast<std::streamsize>(w.out.size()));
        if (!f) {
            error = fmt::format("cannot write {}", part.string());
            return false;
        }
    }
    std::filesystem::rename(part, file, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        error = fmt::format("cannot write {}", file.string());
        return false;
    }
    return true;
}

// A null result has two meanings: with error empty there was no file, otherwise error says why the
// file was refused. build_from() builds anew either way and warns only in the second case.
std::unique_ptr<NavMesh> NavMesh::load(const std::filesystem::path& file, std::uint64_t key,
                                       const NavMeshSettings& settings, std::string& error) {
    error.clear();
    std::ifstream f(file, std::ios::binary);
    if (!f) return nullptr; // no cache yet: not an error
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto bad = [&](const char* what) {
        error = fmt::format("{}: {}", file.string(), what);
        return nullptr;
    };
    // The least is 8 bytes of magic plus two 8-byte numbers, 24 in all; a 20-byte file stops here.
    // This also keeps the size subtractions below from wrapping.
    if (data.size() < sizeof magic + sizeof(std::uint64_t) * 2) return bad("too short");
    Hasher check;
    check.bytes(data.data(), data.size() - sizeof(std::uint64_t));
    std::uint64_t stored = 0;
    // Copied out rather than read through a cast pointer, because tile data of any length may
    // leave the checksum unaligned.
    std::memcpy(&stored, data.data() + data.size() - sizeof stored, sizeof stored);
    if (stored != check.h) return bad("damaged (checksum)");
    // With the checksum cut off, the reader should end exactly at data.size(), which the length
    // test after the tiles relies on.
    data.resize(data.size() - sizeof stored);

    Reader r{data};
    char m[sizeof magic];
    std::uint64_t k = 0;
    dtNavMeshParams params{};
    auto impl = std::make_unique<Impl>();
    std::int32_t tiles = 0;
    if (!r.bytes(m, sizeof m) || std::memcmp(m, magic, sizeof m) != 0) return bad("not a navigation mesh file");
    // The key is also in the file name build_from() picks; testing the stored one refuses a file
    // that was renamed or copied over another.
    if (!r.value(k) || k != key) return bad("built from other input");
    if (!r.value(params) || !r.value(impl->polygons) || !r.value(impl->bmin) || !r.value(impl->bmax) || !r.value(tiles) ||
        tiles < 0 || tiles > params.maxTiles)
        return bad("damaged (header)");
    // Settings are not stored in the file. The key already ties it to the build settings, and the
    // crowd settings come fresh from the caller.
    impl->settings = settings;
    impl->mesh = dtAllocNavMesh();
    impl->query = dtAllocNavMeshQuery();
    if (!impl->mesh || !impl->query || dtStatusFailed(impl->mesh->init(&params))) return bad("out of memory");
    for (std::int32_t i = 0; i < tiles; ++i) {
        // The size is held against the bytes left before anything is allocated, so a wrong number
        // cannot ask for more memory than the file itself takes.
        std::int32_t size = 0;
        if (!r.value(size) || size <= 0 || static_cast<std::size_t>(size) > data.size() - r.at)
            return bad("damaged (tile)");
        // Must come from dtAlloc, since DT_TILE_FREE_DATA makes the mesh release it with Detour's
        // own free. Ownership passes only when addTile succeeds; on failure the buffer is still
        // ours to free.
        auto* tile = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
        if (!tile) return bad("out of memory");
        r.bytes(tile, static_cast<std::size_t>(size));
        if (dtStatusFailed(impl->mesh->addTile(tile, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(tile);
            return bad("damaged (tile rejected)");
        }
    }
    if (r.at != data.size() || impl->polygons <= 0) return bad("damaged (length)");
    if (dtStatusFailed(impl->query->init(impl->mesh, 2048))) return bad("out of memory for the navigation query");
    // The filter is not in the file either, so it is set up again here, with the same include flag
    // install() gives the crowd's filter.
    impl->filter.setIncludeFlags(nav_poly_walk);
    impl->filter.setExcludeFlags(0);
    return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

} // namespace engine

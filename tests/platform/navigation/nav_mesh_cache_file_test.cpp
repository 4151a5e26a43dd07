// Cache files that were not written by the game: a good checksum proves
// nothing about who wrote one, so crafted counts, sizes and tiles are each
// refused with one line and the mesh is rebuilt and the file written anew;
// special files and links are neither followed, waited on nor written through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/navigation_world.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// 60 x 20 m: three tiles side by side at the default settings, so tiles meet.
constexpr const char* level = R"({"name": "WideLevel", "objects": [
  {"name": "Floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [60, 1, 20], "walkable": true}]},
  {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [0.5, 2, 10]}]}
]})";

// Reads through stream buffer iterators, which skip no whitespace, so the vector is the file byte
// for byte; a file that can't be opened gives an empty vector.
std::vector<unsigned char> read_bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Truncates whatever is there. Opening follows a symbolic link, so a test that has put a link at
// the path removes it before writing a plain file there.
void write_bytes(const fs::path& p, const std::vector<unsigned char>& b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Rounds up to a multiple of four, as Detour pads each part of a tile: 5 gives 8, and 8 stays 8.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// A cache file taken apart: the header fields, each tile's stored size and
// bytes, anything after; put back together with a good checksum.
struct CacheFile {
    // Byte offsets in the file. The 28 bytes of dtNavMeshParams run from 16 to 44, the polygon
    // total takes 4 more, six floats of bounds fill 48 to 72, and the tile count at 72 is followed
    // by the first tile's size at 76.
    static constexpr std::size_t params_at = 16, polygons_at = 44, bmin_at = 48, tiles_at = 72, first_tile_at = 76;
    std::vector<unsigned char> head; // up to the tile count
    std::int32_t tiles = 0;
    // Kept apart from the real lengths in `tile`, so that a case can store a size that does not
    // match the bytes behind it.
    std::vector<std::int32_t> sizes;
    std::vector<std::vector<unsigned char>> tile;
    std::vector<unsigned char> extra;

    // Takes the counts and sizes as they stand, without bounds checks, so it is meant only for a
    // file the game itself wrote. Crafted files are made by changing the parsed copy, never by
    // parsing them again.
    explicit CacheFile(const std::vector<unsigned char>& file) {
        head.assign(file.begin(), file.begin() + tiles_at);
        std::memcpy(&tiles, file.data() + tiles_at, 4);
        std::size_t at = first_tile_at;
        // Each tile is a 4-byte size followed by that many bytes, so the offset moves on by 4 + n.
        for (std::int32_t i = 0; i < tiles; ++i) {
            std::int32_t n = 0;
            std::memcpy(&n, file.data() + at, 4);
            sizes.push_back(n);
            tile.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                              file.begin() + static_cast<std::ptrdiff_t>(at + 4 + static_cast<std::size_t>(n)));
            at += 4 + static_cast<std::size_t>(n);
        }
        // Only the 8-byte checksum may be left after the last tile; any other remainder means the
        // offsets above no longer match the format.
        EXPECT_EQ(at + 8, file.size());
    }
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out = head;
        const auto put = [&](const void* p, std::size_t n) {
            out.insert(out.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
        };
        put(&tiles, 4);
        // Loops over the tiles really held, not over `tiles`, so a changed count alters only the
        // header field. In the same way sizes[i] is written as stored while the real number of
        // bytes follows it.
        for (std::size_t i = 0; i < tile.size(); ++i) {
            put(&sizes[i], 4);
            put(tile[i].data(), tile[i].size());
        }
        put(extra.data(), extra.size());
        // The sum covers everything before it, crafted fields and extra bytes included, so a
        // reader gets past the checksum and has to refuse the file for what it holds.
        const std::uint64_t sum = nav_cache_checksum(out.data(), out.size());
        put(&sum, 8);
        return out;
    }

    // Changes one T in place at a byte offset. It goes through memcpy because the offsets in a
    // byte vector need not be aligned for T. A caller passing a lambda has to name T, since it
    // can't be deduced through std::function.
    template <class T>
    void edit(std::vector<unsigned char>& b, std::size_t at, const std::function<void(T&)>& change) {
        T v;
        std::memcpy(&v, b.data() + at, sizeof v);
        change(v);
        std::memcpy(b.data() + at, &v, sizeof v);
    }
    void params(const std::function<void(dtNavMeshParams&)>& f) { edit(head, params_at, f); }
    // A Detour tile begins with its dtMeshHeader, hence offset 0. Later offset lookups read the
    // header as changed, so altering a count here also moves what polys_at and the functions after
    // it return.
    void header(std::size_t t, const std::function<void(dtMeshHeader&)>& f) { edit(tile[t], 0, f); }
    dtMeshHeader header(std::size_t t) const {
        dtMeshHeader h;
        std::memcpy(&h, tile[t].data(), sizeof h);
        return h;
    }
    // Where each part of a tile starts, as Detour lays it out.
    std::size_t polys_at(std::size_t t) const { return align4(sizeof(dtMeshHeader)) + align4(12 * header(t).vertCount); }
    // Polygons are followed by room for maxLinkCount links, which Detour fills in when the tile is
    // added to a mesh; the space is in the stored tile all the same and has to be stepped over.
    std::size_t details_at(std::size_t t) const {
        const dtMeshHeader h = header(t);
        return polys_at(t) + align4(sizeof(dtPoly) * h.polyCount) + align4(sizeof(dtLink) * h.maxLinkCount);
    }
    // Detail meshes come next, then the extra detail vertices at 12 bytes each, then the detail
    // triangles.
    std::size_t tris_at(std::size_t t) const {
        const dtMeshHeader h = header(t);
        return details_at(t) + align4(sizeof(dtPolyDetail) * h.detailMeshCount) + align4(12 * h.detailVertCount);
    }
    // A detail triangle takes four bytes, three vertex indices and one of edge flags; the bounding
    // volume tree starts after them.
    std::size_t nodes_at(std::size_t t) const { return tris_at(t) + align4(4 * header(t).detailTriCount); }
    void poly(std::size_t t, const std::function<void(dtPoly&)>& f, int i = 0) {
        edit(tile[t], polys_at(t) + sizeof(dtPoly) * static_cast<std::size_t>(i), f);
    }
    // The first polygon edge of tile t whose neighbour field passes `is`.
    std::pair<int, int> edge_where(std::size_t t, const std::function<bool(unsigned short)>& is) const {
        for (int i = 0; i < header(t).polyCount; ++i) {
            dtPoly p;
            std::memcpy(&p, tile[t].data() + polys_at(t) + sizeof(dtPoly) * static_cast<std::size_t>(i), sizeof p);
            for (int j = 0; j < p.vertCount; ++j)
                if (is(p.neis[j])) return {i, j};
        }
        // The failure is not fatal, so the caller carries on with edge 0 of polygon 0 and the test
        // is still reported as failed.
        ADD_FAILURE() << "no such edge";
        return {0, 0};
    }
};

// Each test starts from a cache file the game has just written, spoils or replaces it, and then
// starts a new engine over the same folder to see what it makes of it.
class NavCacheFileTest : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's folders.
    // `folder` is built from `dir`, so `dir` has to be declared first.
    fs::path dir = fs::temp_directory_path() / ("fps_navcachefile_" + std::to_string(::getpid()));
    fs::path folder = dir / "navmesh-cache";
    fs::path file;                      // the level's cache file
    std::vector<unsigned char> original; // as the game wrote it

    void SetUp() override {
        // Clears what an earlier process with the same id may have left, so that the first run
        // finds no cache and has to build.
        fs::remove_all(dir);
        fs::create_directories(dir);
        Run first(dir);
        first.load();
        ASSERT_TRUE(first.said("Navigation mesh built"));
        ASSERT_TRUE(fs::is_directory(folder));
        // Takes the first entry as the cache file, which holds because a fresh folder has had one
        // level loaded into it.
        file = fs::directory_iterator(folder)->path();
        original = read_bytes(file);
        // The cases name tiles 0 to 2 and quote a grid of 3 x 1, so any other number of tiles
        // would make their expected messages wrong.
        ASSERT_EQ(CacheFile(original).tiles, 3);
    }
    void TearDown() override { fs::remove_all(dir); }

    // One start of the game on the given folder. A second Run on the same folder shares nothing
    // with the first but the files on disk, which is what makes it a test of the cache.
    struct Run {
        Engine e;
        explicit Run(const fs::path& d)
            : e(EngineConfig{.prefs_path = (d / "save.db").string(), .seed = 1, .log_echo = false}) {}
        NavigationWorld& world() { return *e.system<NavigationWorld>(); }
        bool said(const char* what) { return e.log().contains(what); }
        void load() { ASSERT_TRUE(e.scenes().load_text_now(level, "wide_level")); }
        std::vector<std::string> lines_with(const std::string& what) {
            std::vector<std::string> out;
            // Returns the matching lines rather than a yes or no, so a test can require exactly
            // one and look at its text.
            for (const std::string& l : e.log().lines())
                if (l.find(what) != std::string::npos) out.push_back(l);
            return out;
        }
    };

    // A run over what is at the cache's place now: the file is refused with
    // one line naming it and `why`, the mesh is built, and the cache is
    // written anew (the next run loads it).
    void expect_refused_and_rebuilt(const std::string& why) {
        {
            // The inner scope ends this engine before the file is examined and before the second
            // one starts.
            Run run(dir);
            run.load();
            const std::vector<std::string> refused = run.lines_with("Navigation mesh cache not used");
            // Exactly one line: none would mean the file was accepted, and more would mean the
            // same refusal was reported twice.
            ASSERT_EQ(refused.size(), 1u) << (refused.empty() ? "" : refused[0]);
            EXPECT_NE(refused[0].find(file.string() + ": "), std::string::npos) << refused[0];
            EXPECT_NE(refused[0].find(why), std::string::npos) << refused[0];
            EXPECT_TRUE(run.said("Navigation mesh built"));
            EXPECT_TRUE(run.world().has_mesh());
            EXPECT_FALSE(run.said("Navigation mesh not kept"));
        }
        // symlink_status does not follow links, so a link still at this name fails here even when
        // it points to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        // The rebuilt file has to equal the first one byte for byte, so building and saving the
        // same level must be deterministic. It also leaves the good file in place for the caller's
        // next case.
        EXPECT_EQ(read_bytes(file), original);
        Run again(dir);
        again.load();
        EXPECT_TRUE(again.said("Navigation mesh loaded"));
        EXPECT_TRUE(again.lines_with("Navigation mesh cache not used").empty());
    }
};

TEST_F(NavCacheFileTest, CraftedFilesWithAGoodChecksumAreRefusedWithOneLineAndRebuilt) {
    // Being constexpr, these can be read in the captureless lambdas below.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(CacheFile&)> change;
        // A piece of the refusal line. It ties each case to the check it is aimed at, so a file
        // refused for some other reason fails the test.
        const char* why;
    };
    // Most cases change one thing and leave the rest valid, so that no earlier check gets in
    // first. The off-mesh case balances its sizes for that: nine tree nodes of 16 bytes give up
    // 144 bytes, just what four connections of 36 bytes take.
    const Case cases[] = {
        {"a huge tile count", [](CacheFile& f) { f.tiles = 1 << 24; }, "16777216 tiles in a mesh of 3 x 1 tiles"},
        {"a negative tile count", [](CacheFile& f) { f.tiles = -1; }, "-1 tiles"},
        {"a tile past the end of the file", [](CacheFile& f) { f.sizes[2] += 1000; }, "tile 2: "},
        {"a tile of negative size", [](CacheFile& f) { f.sizes[0] = -8; }, "past the end of the file"},
        {"more tiles than the file holds", [](CacheFile& f) { f.tiles = 3, f.tile.pop_back(), f.sizes.pop_back(); },
         "past the end of the file"},
        {"bytes after the last tile", [](CacheFile& f) { f.extra = {1, 2, 3}; }, "3 bytes after the last tile"},
        {"bad Detour magic", [](CacheFile& f) { f.header(1, [](dtMeshHeader& h) { h.magic = 0x12345678; }); },
         "tile 1: not a Detour tile (magic)"},
        {"bad Detour version", [](CacheFile& f) { f.header(0, [](dtMeshHeader& h) { h.version = 6; }); },
         "Detour tile version 6"},
        {"a polygon count past the tile", [](CacheFile& f) { f.header(0, [](dtMeshHeader& h) { h.polyCount = 1 << 30; }); },
         "polygon count 1073741824 does not fit"},
        {"a negative count", [](CacheFile& f) { f.header(0, [](dtMeshHeader& h) { h.detailTriCount = -1; }); },
         "detail triangle count -1"},
        {"counts that need more than the tile", [](CacheFile& f) { f.header(0, [](dtMeshHeader& h) { h.vertCount += 1; }); },
         "its counts take"},
        {"counts that need less than the tile", [](CacheFile& f) { f.header(2, [](dtMeshHeader& h) { h.bvNodeCount -= 4; }); },
         "its counts take"},
        {"off-mesh links", [](CacheFile& f) {
             // Taken from the tree's room, so the sizes still add up.
             f.header(0, [](dtMeshHeader& h) { h.bvNodeCount -= 9, h.offMeshConCount = 4; });
         },
         "off-mesh links"},
        {"a tile outside the grid", [](CacheFile& f) { f.header(1, [](dtMeshHeader& h) { h.x = 1000; }); },
         "position 1000,0 layer 0 outside the mesh's 3 x 1 tiles"},
        {"a tile at a negative place", [](CacheFile& f) { f.header(1, [](dtMeshHeader& h) { h.y = -1; }); },
         "outside the mesh"},
        {"a second layer", [](CacheFile& f) { f.header(1, [](dtMeshHeader& h) { h.layer = 1; }); }, "layer 1"},
        {"a duplicate tile", [](CacheFile& f) { f.header(2, [&](dtMeshHeader& h) { h.x = f.header(0).x; }); },
         "tile 2: the place 0,0 is taken by an earlier tile"},
        {"a NaN tile bound", [](CacheFile& f) { f.header(0, [](dtMeshHeader& h) { h.bmax[1] = nan; }); },
         "not finite"},
        {"a polygon vertex past the vertices",
         [](CacheFile& f) { f.poly(0, [](dtPoly& p) { p.verts[1] = 60000; }); }, "polygon 0 uses vertex 60000"},
        {"a neighbour past the polygons",
         [](CacheFile& f) { f.poly(0, [&](dtPoly& p) { p.neis[0] = static_cast<unsigned short>(f.header(0).polyCount + 1); }); },
         "polygon 0 has neighbour"},
        {"a portal to no side", [](CacheFile& f) { f.poly(0, [](dtPoly& p) { p.neis[0] = DT_EXT_LINK | 3; }); },
         "polygon 0 has neighbour 0x8003"},
        {"a polygon of eight corners", [](CacheFile& f) { f.poly(0, [](dtPoly& p) { p.vertCount = 8; }); },
         "polygon 0 has 8 corners"},
        {"a detail mesh past the detail data", [](CacheFile& f) {
             // So close to the top of 32 bits that adding a triangle count of 16 or more would
             // wrap round to a small number; a range check has to allow for that.
             f.edit<dtPolyDetail>(f.tile[0], f.details_at(0), [](dtPolyDetail& d) { d.triBase = 0xfffffff0u; });
         },
         "polygon 0's detail mesh lies outside"},
        {"a detail triangle past its vertices",
         [](CacheFile& f) { f.edit<unsigned char>(f.tile[0], f.tris_at(0), [](unsigned char& v) { v = 200; }); },
         "detail triangle 0 uses vertex 200"},
        {"a neighbour that does not link back", [](CacheFile& f) {
             // Looks for an edge shared with another polygon of the same tile: not zero and not a
             // portal.
             const auto [i, j] = f.edge_where(0, [](unsigned short n) { return n != 0 && !(n & DT_EXT_LINK); });
             // 1 becomes 2 and anything else becomes 1. The value always changes, yet stays in
             // range because a tile with an inner edge has at least two polygons, so only the
             // check of the link back can object.
             f.poly(0, [&](dtPoly& p) { p.neis[j] = static_cast<unsigned short>(p.neis[j] == 1 ? 2 : 1); }, i);
         },
         "do not share the edge both ways"},
        {"a portal on the wrong side", [](CacheFile& f) {
             // Side 0 is towards positive x, where tile 0 meets its neighbour in the row.
             const auto [i, j] = f.edge_where(0, [](unsigned short n) { return n == (DT_EXT_LINK | 0); });
             // Side 4, towards negative x, is a valid side code, unlike the 3 used above; it is
             // wrong only for where this edge lies.
             f.poly(0, [&](dtPoly& p) { p.neis[j] = DT_EXT_LINK | 4; }, i);
         },
         "has a portal off the tile's side"},
        {"a polygon turned inside out", [](CacheFile& f) {
             // Swaps the outer pair and then the next pair, which reverses the winding of a
             // polygon of three to five corners: 0 1 2 3 becomes 3 2 1 0. The expected text is
             // just the polygon's name, so any complaint about polygon 0 will do.
             f.poly(0, [](dtPoly& p) { std::swap(p.verts[0], p.verts[p.vertCount - 1]), std::swap(p.verts[1], p.verts[p.vertCount - 2]); });
         },
         "polygon 0 "},
        {"a vertex off the grid of cells",
         [](CacheFile& f) { f.edit<float>(f.tile[1], sizeof(dtMeshHeader) + 8, [](float& z) { z += 0.07f; }); },
         "vertex 0 is off the tile's grid of cells"},
        {"a vertex outside the tile",
         [](CacheFile& f) { f.edit<float>(f.tile[1], sizeof(dtMeshHeader), [](float& x) { x += 30.f; }); },
         "vertex 0 is off the tile's grid of cells"},
        {"a detail mesh of no triangles", [](CacheFile& f) {
             f.edit<dtPolyDetail>(f.tile[1], f.details_at(1), [](dtPolyDetail& d) { d.triCount = 0; });
         },
         "polygon 0's detail mesh has no edge on its boundary"},
        {"detail triangles with no boundary edge", [](CacheFile& f) {
             dtPolyDetail d;
             std::memcpy(&d, f.tile[0].data() + f.details_at(0), sizeof d);
             // Clears the fourth byte of each triangle, its edge flags, and leaves the vertex
             // indices valid. With triBase 0, triangle 2 has its flags at byte 2 * 4 + 3 = 11 of
             // the triangle data.
             for (unsigned t = 0; t < d.triCount; ++t) f.tile[0][f.tris_at(0) + (d.triBase + t) * 4 + 3] = 0;
         },
         "has no edge on its boundary"},
        {"a tree leaf past the polygons",
         [](CacheFile& f) { f.edit<dtBVNode>(f.tile[0], f.nodes_at(0), [](dtBVNode& n) { n.i = 5000; }); },
         "tree node 0 points to 5000"},
        {"a tree skip past the tree",
         [](CacheFile& f) { f.edit<dtBVNode>(f.tile[0], f.nodes_at(0), [](dtBVNode& n) { n.i = -100000; }); },
         "tree node 0 points to -100000"},
        {"a NaN origin", [](CacheFile& f) { f.params([](dtNavMeshParams& p) { p.orig[0] = nan; }); },
         "mesh parameters are not finite numbers"},
        {"an infinite tile size", [](CacheFile& f) { f.params([](dtNavMeshParams& p) { p.tileWidth = inf; }); },
         "not finite"},
        {"a zero tile size", [](CacheFile& f) { f.params([](dtNavMeshParams& p) { p.tileHeight = 0.f; }); },
         "tile size 25.6 x 0 is not positive"},
        {"a negative tile size", [](CacheFile& f) { f.params([](dtNavMeshParams& p) { p.tileWidth = -25.6f; }); },
         "not positive"},
        {"2^24 tiles in the mesh", [](CacheFile& f) { f.params([](dtNavMeshParams& p) { p.maxTiles = 1 << 24; }); },
         "16777216 tiles of"},
        {"tile and polygon bits past 22", [](CacheFile& f) { f.params([](dtNavMeshParams& p) { p.maxPolys = 1 << 21; }); },
         "bits of a polygon id"},
        {"a negative polygon budget", [](CacheFile& f) { f.params([](dtNavMeshParams& p) { p.maxPolys = -1; }); },
         "bits of a polygon id"},
        {"an origin moved", [](CacheFile& f) { f.params([](dtNavMeshParams& p) { p.orig[2] += 3.f; }); },
         "do not match its bounds"},
        {"NaN bounds", [](CacheFile& f) { f.edit<float>(f.head, CacheFile::bmin_at, [](float& v) { v = nan; }); },
         "bounds are not finite"},
        {"huge bounds", [](CacheFile& f) { f.edit<float>(f.head, CacheFile::bmin_at, [](float& v) { v = -3e38f; }); },
         "beyond the level limits"},
        {"a polygon total that is not the tiles'",
         [](CacheFile& f) { f.edit<std::int32_t>(f.head, CacheFile::polygons_at, [](std::int32_t& n) { n += 1; }); },
         "polygons in the header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so changes never add up from one to the next.
        CacheFile crafted(original);
        c.change(crafted);
        write_bytes(file, crafted.bytes());
        expect_refused_and_rebuilt(c.why);
        // A failed ASSERT only leaves the helper it is in. Without this the loop would go on with
        // a cache file in an unknown state.
        if (HasFatalFailure()) return;
    }
}

TEST_F(NavCacheFileTest, SpecialFilesAtTheCachePlaceAreRefusedNotFollowedOrWaitedOn) {
    // Outside the cache folder and with good contents, so following the link would load a valid
    // mesh; the refusal can only be for the link itself.
    const fs::path elsewhere = dir / "elsewhere.navmesh";
    write_bytes(elsewhere, original);
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;
    };
    // Opened in the ordinary way, a FIFO with no writer blocks and the zero device never ends, so
    // a reader that does not look at the kind of file first would hang here rather than fail.
    const Case cases[] = {
        {"a link to a good cache file", [&] { fs::create_symlink(elsewhere, file); },
         "a symbolic link, not a file (not followed)"},
        {"a link to the zero device", [&] { fs::create_symlink("/dev/zero", file); }, "a symbolic link"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, "not a regular file"},
        {"a file past the size limit",
         [&] {
             write_bytes(file, original);
             // Grows the good file to 67108865 bytes, one past the limit, so the size is what gets
             // it refused.
             fs::resize_file(file, nav_cache_max_bytes + 1);
         },
         "beyond the limit of 67108864 bytes"},
        {"an empty file", [&] { write_bytes(file, {}); }, "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Creating a link or a FIFO fails when the name is taken, so the file rebuilt by the case
        // before has to go first.
        fs::remove(file);
        c.make();
        expect_refused_and_rebuilt(c.why);
        if (HasFatalFailure()) return;
    }
    // What a link pointed to is as it was.
    EXPECT_EQ(read_bytes(elsewhere), original);
}

TEST_F(NavCacheFileTest, AFolderAtTheCachePlaceIsRefusedAndTheMeshStillBuilt) {
    fs::remove(file);
    // The folder is not empty, so neither a plain remove nor a rename over it can clear the name.
    // That is why expect_refused_and_rebuilt, which wants the file written anew, can't be used
    // here.
    fs::create_directories(file / "inside");
    Run run(dir);
    run.load();
    ASSERT_EQ(run.lines_with("Navigation mesh cache not used").size(), 1u);
    EXPECT_TRUE(run.said("not a regular file"));
    EXPECT_TRUE(run.world().has_mesh());
    // It cannot be replaced by a file either: one more line, and the folder is left alone.
    EXPECT_EQ(run.lines_with("Navigation mesh not kept for next time").size(), 1u);
    EXPECT_TRUE(fs::is_directory(file / "inside"));
}

TEST_F(NavCacheFileTest, LinksInTheCacheFolderAreNeverWrittenThrough) {
    // Links to a file of someone else's at the name the file used to be
    // written under, at a name of the kind it is written under now, and at
    // the file's own name; and a temporary file left by a killed run.
    const fs::path victim = dir / "victim.txt";
    write_bytes(victim, {'k', 'e', 'e', 'p'});
    const fs::path part = file.string() + ".part";
    fs::create_symlink(victim, part);
    fs::create_symlink(victim, file.string() + ".0123456789abcdef.part");
    write_bytes(file.string() + ".fedcba9876543210.part", {1, 2, 3});
    // Done after the other names are derived and linked; the victim now has links to it under
    // three names, and a write through one of them would change its four bytes.
    fs::remove(file);
    fs::create_symlink(victim, file);
    {
        Run run(dir);
        run.load();
        EXPECT_TRUE(run.said("Navigation mesh built"));
        EXPECT_FALSE(run.said("Navigation mesh not kept"));
    }
    // The victim lives outside the cache folder, so this reads its real contents and not something
    // the run put in its place.
    EXPECT_EQ(read_bytes(victim), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(fs::is_symlink(part));
    EXPECT_EQ(fs::read_symlink(part), victim);
    // The link at the file's name was replaced by the file itself.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(read_bytes(file), original);
    // Temporary names are cleared (a link there removed, not followed); the
    // old name, not the game's any more, is left as it is.
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(folder)) entries.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorted, the file's name comes before the same name with
    // .part added, as the expected list has it.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{file.filename().string(), part.filename().string()}));
    {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // 0133 covers execute for the owner and write and execute for group and others. 0644 and
        // 0600 both pass, while 0666 leaves 0022 and fails, so the check holds under a stricter
        // umask too.
        EXPECT_EQ(st.st_mode & 0133, 0u); // nothing wider than 0644
    }
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// The checks refuse nothing the builder makes: meshes of several shapes and
// settings, saved and read back, are the same mesh.
TEST(NavCacheRoundTrip, EveryMeshTheBuilderMakesIsReadBack) {
    const fs::path dir = fs::temp_directory_path() / ("fps_navroundtrip_" + std::to_string(::getpid()));
    // Only removed, never created here, so save has to make the missing folder itself.
    fs::remove_all(dir);
    struct Case {
        const char* name;
        std::function<void(NavMeshInput&)> make;
        std::function<void(NavMeshSettings&)> tune;
    };
    // Leaves the settings at their defaults.
    const auto plain = [](NavMeshSettings&) {};
    const Case cases[] = {
        {"ground with blocks, many small tiles",
         [](NavMeshInput& in) {
             in.add_ground_rect(-40.f, -40.f, 40.f, 40.f);
             // The blocks are 2 m wide and 13 m apart, from x -30 to x 24, and each is 1 m deeper
             // than the last, so their edges fall differently against the tile borders.
             for (int i = 0; i < 5; ++i)
                 in.add_obstacle_box({-30.f + 13.f * static_cast<float>(i), 0.f, -3.f},
                                     {-28.f + 13.f * static_cast<float>(i), 2.f, 3.f + static_cast<float>(i)});
         },
         [](NavMeshSettings& s) { s.tile_size = 16; }},
        {"a ramp up to a floor above the ground",
         [](NavMeshInput& in) {
             in.add_ground_rect(-20.f, -20.f, 20.f, 20.f);
             in.add_ground_rect(-10.f, 0.f, 10.f, 15.f, 4.f); // a floor over the ground, with headroom under it
             // The ramp climbs 4 m over 15 m, about 15 degrees, and ends at z = 0 where the upper
             // floor begins. The index order makes both triangles face up.
             in.add_triangles({{-2.f, 0.f, -15.f}, {2.f, 0.f, -15.f}, {2.f, 4.f, 0.f}, {-2.f, 4.f, 0.f}}, {0, 2, 1, 0, 3, 2},
                              true);
         },
         plain},
        {"a diagonal wall, coarse cells and large tiles",
         [](NavMeshInput& in) {
             in.add_ground_rect(-50.f, -50.f, 50.f, 50.f);
             // Four corners at the foot and the same four at 3 m make a wall about 1.4 m thick, at
             // 45 degrees to the cells, so its outline has to be simplified from steps.
             in.add_solid({{-30.f, 0.f, -29.f}, {-29.f, 0.f, -30.f}, {30.f, 0.f, 29.f}, {29.f, 0.f, 30.f},
                           {-30.f, 3.f, -29.f}, {-29.f, 3.f, -30.f}, {30.f, 3.f, 29.f}, {29.f, 3.f, 30.f}},
                          {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4,
                           3, 4, 0},
                          false);
         },
         [](NavMeshSettings& s) { s.cell_size = 0.5f, s.tile_size = 256; }},
        {"a wide agent far from the origin",
         [](NavMeshInput& in) {
             // Near 9000 a float moves in steps of about 0.001, so checks of vertices against the
             // cell grid must allow for that rounding. The block leaves 4 m of the strip open, and
             // 1.5 m of agent radius on each side still leaves a 1 m passage.
             in.add_ground_rect(9000.f, -9000.f, 9070.f, -8990.f, 50.f);
             in.add_obstacle_box({9030.f, 50.f, -8996.f}, {9032.f, 53.f, -8990.f});
         },
         [](NavMeshSettings& s) { s.agent_radius = 1.5f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshInput in;
        c.make(in);
        NavMeshSettings s;
        c.tune(s);
        std::string error;
        const auto built = NavMesh::build(in, s, error);
        ASSERT_TRUE(built) << error;
        // The key is made from the same input and settings as the mesh; save and load are given
        // the same one.
        const std::uint64_t key = nav_mesh_key(in, s);
        const fs::path file = dir / (std::to_string(key) + ".navmesh");
        ASSERT_TRUE(built->save(file, key, error)) << error;
        const auto read = NavMesh::load(file, key, s, error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->polygon_count(), built->polygon_count());
        const vec3 lo = built->bounds_min(), hi = built->bounds_max();
        // The same query on both meshes, between opposite corners of the bounds. Whether a path
        // exists does not matter, only that both give the same status and the same number of
        // corners.
        const NavPath a = built->find_path(lo, hi), b = read->find_path(lo, hi);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.corners.size(), b.corners.size());
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace engine

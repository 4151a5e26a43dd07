/*
 * Supplies meshes by name: built-in shapes made in code, or triangles read from an OBJ file. The
 * loader registered at the end, during static initialisation, tries the built-in shapes first and
 * then the file. Built-in shapes carry normals, while the OBJ reader takes only positions and
 * faces and leaves the normals empty.
 */
#include "platform/render/mesh.h"

#include <cmath>
#include <sstream>

#include <fmt/format.h>

#include "platform/core/assets.h"
#include "platform/core/file_read.h"
#include "platform/render/asset_file.h"
#include "platform/scene/scene_loader.h"

namespace engine {

// A mesh without vertices gives the zero vector here and in bounds_max, so its box is a point at
// the origin.
vec3 Mesh::bounds_min() const {
    vec3 m(0.f);
    if (vertices.empty()) return m;
    // Starting from a real vertex matters: starting from zero would stretch the box of a mesh far
    // from the origin back to it.
    m = vertices[0];
    for (const vec3& v : vertices) m = glm::min(m, v);
    return m;
}

vec3 Mesh::bounds_max() const {
    vec3 m(0.f);
    if (vertices.empty()) return m;
    m = vertices[0];
    for (const vec3& v : vertices) m = glm::max(m, v);
    return m;
}

namespace {
// Each quad gets four vertices of its own, even where it shares corners with another, so its
// normal stays flat. A cube therefore has 24 vertices and 36 indices.
void add_quad(Mesh& m, vec3 a, vec3 b, vec3 c, vec3 d, vec3 n) {
    // Taken before the vertices are added, so the indices point at this quad: the second quad of a
    // mesh has base 4 and uses 4 5 6 and 4 6 7.
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (vec3 v : {a, b, c, d}) {
        m.vertices.push_back(v);
        m.normals.push_back(n);
    }
    // a b c d go clockwise when seen from the side the normal points to.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

std::shared_ptr<Mesh> cube() {
    auto m = std::make_shared<Mesh>();
    const float h = 0.5f;
    add_quad(*m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    add_quad(*m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    add_quad(*m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    add_quad(*m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    add_quad(*m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    add_quad(*m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    return m;
}

std::shared_ptr<Mesh> plane() {
    auto m = std::make_shared<Mesh>();
    // Half the side: the plane measures 10 by 10 units, unlike the cube and quad, which measure 1.
    const float h = 5.f;
    add_quad(*m, {-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {0, 1, 0});
    return m;
}

std::shared_ptr<Mesh> quad() {
    auto m = std::make_shared<Mesh>();
    const float h = 0.5f;
    add_quad(*m, {-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}, {0, 0, -1});
    return m;
}

// Lays a grid of rings + 1 rows from the top pole to the bottom one, with sectors + 1 points each.
// The last point of a row repeats the first one's position, so the index arithmetic needs no
// wrap-around.
std::shared_ptr<Mesh> sphere(int rings, int sectors) {
    auto m = std::make_shared<Mesh>();
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= sectors; ++s) {
            const float th = pi * static_cast<float>(r) / static_cast<float>(rings);
            const float ph = 2 * pi * static_cast<float>(s) / static_cast<float>(sectors);
            const vec3 n(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
            // On a unit sphere the position is also the normal; halving it gives a radius of 0.5,
            // so the sphere fits the unit cube.
            m->vertices.push_back(n * 0.5f);
            m->normals.push_back(n);
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            // a is a point in this row and b the one below it: with 12 sectors, row 1 and sector 0
            // give 13 and 26.
            const auto a = static_cast<std::uint32_t>(r * (sectors + 1) + s);
            const auto b = a + static_cast<std::uint32_t>(sectors) + 1;
            // The rows at the poles are fans: their other half would be a
            // triangle of no area, still paid for when drawing.
            if (r != 0) for (std::uint32_t i : {a, a + 1, b}) m->indices.push_back(i);
            if (r != rings - 1) for (std::uint32_t i : {a + 1, b + 1, b}) m->indices.push_back(i);
        }
    return m;
}
} // namespace

// Returns null for any other name, which the loader takes as a sign to look for a file.
std::shared_ptr<const Mesh> make_primitive_mesh(const std::string& name) {
    std::shared_ptr<Mesh> m;
    if (name == "cube") m = cube();
    else if (name == "plane") m = plane();
    else if (name == "quad") m = quad();
    else if (name == "sphere") {
        // 168 triangles, against 48 in the coarse sphere attached below.
        m = sphere(8, 12);
        auto coarse = sphere(4, 8);
        coarse->name = "sphere (far)";
        coarse->closed = true;
        m->coarse = std::move(coarse);
    }
    if (m) m->name = name;
    // The plane and the quad are single sheets with open edges, so they are not closed.
    if (m) m->closed = name == "cube" || name == "sphere";
    return m;
}

std::shared_ptr<const Mesh> parse_obj_mesh(const std::string& text, const std::string& label, std::string& error) {
    // Binary data is not an OBJ file, whatever its lines happen to hold.
    if (text.find('\0') != std::string::npos) {
        error = fmt::format("{}: not a mesh (binary data, not OBJ text)", label);
        return nullptr;
    }
    auto m = std::make_shared<Mesh>();
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "v") {
            vec3 v;
            // Anything after the third number on the line is ignored.
            if (!(ls >> v.x >> v.y >> v.z)) {
                error = fmt::format("{}: line {}: a vertex needs three numbers", label, line_no);
                return nullptr;
            }
            m->vertices.push_back(v);
        } else if (tag == "f") {
            std::vector<std::uint32_t> face;
            std::string item;
            while (ls >> item) {
                long idx = 0;
                try {
                    // Only the position index before the first slash is used: "7/2/5" gives 7.
                    idx = std::stol(item.substr(0, item.find('/')));
                } catch (...) {
                    error = fmt::format("{}: line {}: bad face index '{}'", label, line_no, item);
                    return nullptr;
                }
                // Negative indices count back from the latest vertex: with 10 vertices read, -1
                // becomes 10 and -10 becomes 1.
                if (idx < 0) idx = static_cast<long>(m->vertices.size()) + idx + 1;
                // Checked against the vertices read so far, so a face must come after the vertices
                // it names. Index 0 is refused, as counting starts at 1.
                if (idx < 1 || idx > static_cast<long>(m->vertices.size())) {
                    error = fmt::format("{}: line {}: face index {} out of range", label, line_no, item);
                    return nullptr;
                }
                face.push_back(static_cast<std::uint32_t>(idx - 1));
            }
            if (face.size() < 3) {
                error = fmt::format("{}: line {}: a face needs three vertices", label, line_no);
                return nullptr;
            }
            // Splits the face into a fan around its first corner: corners 0 1 2 3 become 0 1 2 and
            // 0 2 3. The fan covers a convex face exactly; a hollow one may be covered wrongly.
            for (std::size_t i = 1; i + 1 < face.size(); ++i)
                for (std::uint32_t k : {face[0], face[i], face[i + 1]}) m->indices.push_back(k);
        }
    }
    // Lines the reader does not know are skipped (normals, groups,
    // materials), so text of any other kind would load as nothing at all.
    if (m->indices.empty()) {
        error = fmt::format("{}: no faces (an OBJ mesh has 'v' and 'f' lines)", label);
        return nullptr;
    }
    m->name = label;
    return m;
}

namespace {
const bool mesh_loader_registered = [] {
    Assets::register_kind(Mesh::asset_kind, [](const std::filesystem::path& root, const std::string& name,
                                               std::string& error) -> std::shared_ptr<const void> {
        // Built-in names win, so a file called cube.obj is never read.
        if (auto p = make_primitive_mesh(name)) return p;
        std::filesystem::path file;
        if (!asset_file_path(root, "meshes", name, ".obj", file, error)) return nullptr;
        std::string text;
        switch (read_regular_file(file, FileKind::mesh, text, error)) {
        case FileRead::ok: break;
        case FileRead::missing:
            error = fmt::format("no mesh named '{}' ({} not found)", name, file.string());
            return nullptr;
        case FileRead::refused: return nullptr;
        }
        return parse_obj_mesh(text, file.string(), error);
    });
    return true;
}();
} // namespace

} // namespace engine

/*
 * Holds the GPU copies of meshes and textures and issues the instanced draws made from them. The
 * caches call make_mesh() and make_texture() for assets they do not hold, and damaged assets turn
 * into an empty mesh or the shared white texture, so drawing carries on. For each pass,
 * upload_instances() must run before draw_groups() with the same list, because the groups are
 * offsets into one shared instance buffer.
 */
#include "platform/render/internal/gpu_resources.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace engine {

GLuint upload_texture(const std::uint8_t* rgba, int w, int h) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Needed because the minifying filter below reads mip levels; without them the texture would
    // be incomplete.
    glGenerateMipmap(GL_TEXTURE_2D);
    // One mip level a read, not a blend of two: half the texel reads on a software renderer, and
    // the surface textures (a metre each, seen from a few metres) show no seam between levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

GpuResources::GpuResources(Log& log)
    : log_(log),
      meshes_([this](const Mesh& m) { return make_mesh(m); },
              [this](GpuMesh& g) {
                  // A damaged mesh never got any GL objects.
                  if (!g.vao) return;
                  index_counts_.erase(g.vao);
                  glDeleteVertexArrays(1, &g.vao);
                  glDeleteBuffers(1, &g.vbo);
                  glDeleteBuffers(1, &g.ibo);
              }),
      textures_([this](const Texture& t) { return make_texture(t); },
                [this](GLuint& t) {
                    // Damaged textures share the white one, so dropping such an entry must not
                    // delete it for everyone else.
                    if (t != white_) glDeleteTextures(1, &t);
                }) {
    glGenBuffers(1, &instance_vbo_);
    const std::uint8_t px[4] = {255, 255, 255, 255};
    white_ = upload_texture(px, 1, 1);
}

// The caches are emptied first, while `white_` and the index counts that their release callbacks
// use are still there.
GpuResources::~GpuResources() {
    meshes_.clear();
    textures_.clear();
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &instance_vbo_);
}

void GpuResources::begin_frame(std::uint64_t scene) {
    meshes_.begin_frame(scene);
    textures_.begin_frame(scene);
}

GLuint GpuResources::texture(const std::shared_ptr<const Texture>& texture) {
    return texture ? textures_.get(texture) : white_;
}

// An unknown handle gives 0, which makes its draw call draw nothing.
GLsizei GpuResources::index_count(GLuint vao) const {
    const auto it = index_counts_.find(vao);
    return it == index_counts_.end() ? 0 : it->second;
}

GLuint GpuResources::make_texture(const Texture& tex) {
    std::vector<std::uint8_t> px;
    std::string error;
    if (!tex.read_pixels(px, error)) {
        log_.error(fmt::format("texture '{}' is damaged; drawn plain: {}", tex.name, error));
        return white_;
    }
    // Checked before the flip and the upload, which both trust the size: a 4x4 texture must have
    // exactly 64 bytes.
    if (tex.width <= 0 || tex.height <= 0 ||
        px.size() != static_cast<std::size_t>(tex.width) * static_cast<std::size_t>(tex.height) * 4) {
        log_.error(fmt::format("texture '{}' is damaged (its pixels do not match its {}x{} size); drawn plain",
                               tex.name, tex.width, tex.height));
        return white_;
    }
    // Rows go bottom first in GL.
    const std::size_t row = static_cast<std::size_t>(tex.width) * 4;
    std::vector<std::uint8_t> flipped(px.size());
    for (int y = 0; y < tex.height; ++y)
        std::copy_n(px.data() + static_cast<std::size_t>(y) * row, row,
                    flipped.data() + static_cast<std::size_t>(tex.height - 1 - y) * row);
    return upload_texture(flipped.data(), tex.width, tex.height);
}

GpuMesh GpuResources::make_mesh(const Mesh& mesh) {
    GpuMesh g;
    g.closed = mesh.closed;
    // Whole triangles only, and every index must be below the vertex count: with 3 vertices, index
    // 3 is refused. An empty index list passes and draws nothing.
    bool ok = !mesh.vertices.empty() && mesh.indices.size() % 3 == 0;
    for (std::uint32_t i : mesh.indices) ok = ok && i < mesh.vertices.size();
    if (!ok) {
        log_.error(fmt::format("mesh '{}' is damaged (indices outside its vertices); not drawn", mesh.name));
        return g;
    }
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(vec3)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(vec3), nullptr);
    glGenBuffers(1, &g.ibo);
    // The vertex array records this binding, so it must be made while `vao` is bound; draws then
    // need only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    g.index_count = static_cast<GLsizei>(mesh.indices.size());
    // Instance attributes come from the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    // Locations 1 to 4 take the matrix columns and 5 the colour, which starts at byte 64. A
    // divisor of 1 moves them on once per instance instead of once per vertex.
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(1 + i);
        glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i * sizeof(vec4))));
        glVertexAttribDivisor(1 + i, 1);
    }
    glBindVertexArray(0);
    // A draw group carries only the vertex array's handle, so the count is looked up by it.
    index_counts_[g.vao] = g.index_count;
    return g;
}

void GpuResources::upload_instances(const DrawList& list) {
    if (list.instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    const std::size_t bytes = list.instances.size() * sizeof(DrawInstance);
    // The buffer only grows, so a small pass after a large one keeps the larger size.
    instance_capacity_ = std::max(bytes, instance_capacity_);
    // Passing no data gives the buffer fresh storage, so the driver need not wait for earlier
    // draws still reading the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), list.instances.data());
}

// Draws each group with one instanced call and returns the number of calls. The caller sets the
// program and its other uniforms first; a `textured_flag` below 0 means the program has no such
// switch.
int GpuResources::draw_groups(const DrawList& list, bool textured, GLint textured_flag) {
    int draws = 0;
    // Each attribute pointer set below takes its buffer from this binding, which vertex arrays do
    // not restore.
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    for (const DrawGroup& g : list.groups) {
        glBindVertexArray(g.mesh);
        // No base instance in GL 3.3 / GLES 3.0: the instance attributes are pointed at the group.
        const std::uintptr_t base = g.first * sizeof(DrawInstance);
        for (GLuint i = 0; i < 5; ++i)
            glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                                  reinterpret_cast<const void*>(base + i * sizeof(vec4)));
        if (textured) {
            glBindTexture(GL_TEXTURE_2D, g.texture);
            // The white texture counts as untextured, so the shader can skip reading it.
            if (textured_flag >= 0) glUniform1f(textured_flag, g.texture == white_ ? 0.f : 1.f);
        }
        // Faces are clockwise seen from the front.
        if (g.cull) {
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        glDrawElementsInstanced(GL_TRIANGLES, index_count(g.mesh), GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(g.count));
        ++draws;
    }
    // Later passes start with culling off, whatever the last group used.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    return draws;
}

} // namespace engine

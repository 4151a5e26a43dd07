#pragma once
// GpuResources: the renderer's GPU copies of meshes and textures, kept per
// scene (SceneResourceCache: what the next scene does not use is freed once
// it has settled), the plain white texture, and the one instance buffer all
// mesh draws read their per-instance data from.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/render/gl_api.h"

#include "platform/render/frame_builder.h"
#include "platform/render/scene_resource_cache.h"

namespace engine {

class Log;
struct Mesh;
struct Texture;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0; // vao 0: damaged, not drawn
    GLsizei index_count = 0;
    bool closed = false; // back faces can never be seen
};

class GpuResources {
public:
    explicit GpuResources(Log& log);
    ~GpuResources();
    GpuResources(const GpuResources&) = delete;
    GpuResources& operator=(const GpuResources&) = delete;

    // Start of a drawn frame: what the scene before used and this one has
    // not is freed once this scene has settled.
    void begin_frame(std::uint64_t scene);

    const GpuMesh& mesh(const std::shared_ptr<const Mesh>& mesh) { return meshes_.get(mesh); }
    // The texture's GL name; white for none or a damaged one.
    GLuint texture(const std::shared_ptr<const Texture>& texture);
    GLuint white() const { return white_; }
    // Indices of a mesh by its handle (its vertex array).
    GLsizei index_count(GLuint vao) const;

    std::size_t mesh_count() const { return meshes_.size(); }
    std::size_t texture_count() const { return textures_.size(); }

    // Uploads a pass's instances into the instance buffer (fresh storage
    // each pass, so the driver never waits for the last one).
    void upload_instances(const DrawList& list);
    // One instanced draw per group of `list`, in its order; returns how many.
    // `textured` binds each group's texture, and sets the float uniform
    // `textured_flag` (when given) to 0 for the plain white one.
    int draw_groups(const DrawList& list, bool textured, GLint textured_flag = -1);

private:
    GpuMesh make_mesh(const Mesh& mesh);
    GLuint make_texture(const Texture& texture);

    Log& log_;
    GLuint white_ = 0;
    GLuint instance_vbo_ = 0;
    std::size_t instance_capacity_ = 0;
    std::unordered_map<GLuint, GLsizei> index_counts_;
    SceneResourceCache<Mesh, GpuMesh> meshes_;
    SceneResourceCache<Texture, GLuint> textures_;
};

// A texture from RGBA8 pixels (bottom row first), mipmapped and repeating.
GLuint upload_texture(const std::uint8_t* rgba, int width, int height);

} // namespace engine

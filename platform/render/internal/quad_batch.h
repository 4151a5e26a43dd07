#pragma once
// QuadBatch: camera-facing quads (particles) and world quads (3D texts)
// drawn from one unit quad and a stream of per-quad centres and colours. The
// particle and transparent passes share it.
#include <cstddef>

#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

namespace engine {

class Log;

class QuadBatch {
public:
    explicit QuadBatch(Log& log);
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // Blending on, depth writes off, the program and the quad bound.
    void begin(const glm::mat4& view_proj);
    void end();
    // `count` quads of two vec4 each (centre and size, colour), spread along
    // `right` and `up`; `extent` (width, height) or 0 for the size in the data.
    void draw(const glm::vec4* data, std::size_t count, GLuint texture, glm::vec3 right, glm::vec3 up,
              glm::vec2 extent, bool round);

private:
    GLuint program_ = 0;
    GLint u_view_proj = -1, u_right = -1, u_up = -1, u_extent = -1, u_texture = -1, u_round = -1;
    GLuint vao_ = 0, corners_ = 0, instances_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace engine

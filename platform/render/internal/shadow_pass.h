#pragma once
// ShadowPass: depth from the sun over a square around what the camera looks
// at, drawn only when it would come out different. Things that have stood
// still for a while are drawn into a map of their own, kept across frames
// until one of them moves or the square moves on (the square follows the
// camera in steps, not every centimetre); things that move are drawn each
// frame over a copy of it. A frame where nothing moved draws no shadow at all.
#include <array>
#include <cstdint>

#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

#include "platform/render/frame_builder.h"

namespace engine {

class GpuResources;
class Log;
struct QualityLevel;
struct RenderStats;

class ShadowPass {
public:
    // Frames an object must stand still to join the kept map.
    static constexpr std::size_t still_frames = 30;

    explicit ShadowPass(Log& log);
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    struct Result {
        glm::mat4 light_view_proj{1.f};
        GLuint texture = 0;
        float texel = 1.f; // one texel of the map, in map units
    };

    // Once a frame, before the passes: notes the clock objects' moves are stamped with.
    void begin_frame(std::uint64_t transform_clock);
    Result draw(FrameBuilder& builder, GpuResources& gpu, const QualityLevel& q, glm::vec3 light_dir, glm::vec3 eye,
                glm::vec3 forward, int view_height, bool keep, RenderStats& stats);

    // How many times each map was drawn (tests, benchmarks).
    int still_draws() const { return still_draws_; }
    int moving_draws() const { return moving_draws_; }

private:
    struct Map {
        GLuint fbo = 0, texture = 0;
        int size = 0;
        std::uint64_t signature = 0;
        void ensure(int edge);
        void release();
    };

    void draw_map(Map& map, const DrawList& list, bool clear, const glm::mat4& view_proj, GpuResources& gpu,
                  RenderStats& stats);

    GLuint program_ = 0;
    GLint u_view_proj_ = -1;
    Map still_, live_;
    DrawList still_list_, moving_list_;
    std::array<std::uint64_t, still_frames> clocks_{};
    std::size_t frame_ = 0;
    int still_draws_ = 0, moving_draws_ = 0;
};

} // namespace engine

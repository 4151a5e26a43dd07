#pragma once
// AutoQuality: the quality level a device's first run starts at, from the
// frame times of its first seconds. The first second (loading, first
// uploads to the GPU) is not counted; the median of the frames after it, over
// `measure_seconds`, decides: a device whose frames miss the frame budget
// starts one or more levels lower. Never higher: the shipped level is the
// most a phone is expected to hold. Pure logic; the render system feeds it
// the window's frame times and keeps the result.
#include <vector>

namespace engine {

class AutoQuality {
public:
    static constexpr float skip_seconds = 1.f;
    static constexpr float measure_seconds = 3.f;
    static constexpr float budget_ms = 1000.f / 60.f; // a frame at 60 a second

    // The level to start at for a device whose frames took `median_ms` at `level`.
    static int pick(int level, float median_ms);

    explicit AutoQuality(int level) : level_(level) {}

    // One frame's time, ms. True once the measurement is over (then picked()).
    bool add_frame(float ms);
    bool done() const { return done_; }
    int picked() const { return picked_; }
    float median_ms() const { return median_; }

private:
    int level_;
    float seen_ms_ = 0.f;
    std::vector<float> frames_;
    bool done_ = false;
    int picked_ = 0;
    float median_ = 0.f;
};

} // namespace engine

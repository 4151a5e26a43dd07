#pragma once
// AnimationSystem: runs every enabled animator once per frame in the
// animation pass (after the timed sequences, before the after-frame hooks):
// first every state machine with its state-entered calls, then the IK
// passes. Keeps the "animation" recorder: one "enter <object> <state>" line
// per state entry, the most recent few thousand.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/core/recorders.h"
#include "platform/core/system.h"

namespace engine {

class Animator;
class Engine;

class AnimationSystem : public EngineSystem {
public:
    explicit AnimationSystem(Engine&) {}

    void animate(float frame_seconds) override;

    std::size_t animator_count() const { return animators_.size(); }
    std::vector<std::string> recorded() const { return lines_.lines(); }

private:
    friend class Animator;
    void add(Animator& a);
    void remove(Animator& a);
    // Formats straight into the recorder's reused lines: no string per entry.
    template <class... Args>
    void record(fmt::format_string<Args...> format, Args&&... args) {
        lines_.add_format(format, std::forward<Args>(args)...);
    }

    std::vector<Animator*> animators_; // enabled, in enabling order
    std::vector<Animator*> pass_;      // this pass's copy; removed ones become null
    RecordedLines lines_;
};

} // namespace engine

#include "platform/animation/animation_system.h"

#include <algorithm>

#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/core/recorders.h"

namespace engine {

namespace {
} // namespace

void AnimationSystem::animate(float frame_seconds) {
    // Hooks may enable, disable or destroy animators: walk a copy, and
    // remove() blanks the entries that go.
    pass_ = animators_;
    for (std::size_t i = 0; i < pass_.size(); ++i)
        if (Animator* a = pass_[i]) {
            a->advance(frame_seconds);
            // advance() may have run hooks that switched this one off.
            if (pass_[i]) a->apply_pose(frame_seconds);
        }
    for (std::size_t i = 0; i < pass_.size(); ++i)
        if (Animator* a = pass_[i]; a && a->ikPass) a->run_ik_pass();
    pass_.clear();
}

void AnimationSystem::add(Animator& a) {
    // Adding twice must not advance an animator twice a frame. One enabled during a pass waits for
    // the next frame.
    if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}

void AnimationSystem::remove(Animator& a) {
    std::erase(animators_, &a);
    std::replace(pass_.begin(), pass_.end(), &a, static_cast<Animator*>(nullptr));
}


ENGINE_SYSTEM(AnimationSystem, 30);

[[maybe_unused]] static const bool animation_recorder = register_recorder("animation", [](Engine& e) {
    const AnimationSystem* s = e.system<AnimationSystem>();
    return s ? s->recorded() : std::vector<std::string>{};
});

} // namespace engine

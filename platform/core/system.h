#pragma once
// Engine systems: physics, navigation, animation, audio, rendering. Each
// registers a factory once (ENGINE_SYSTEM); every Engine makes one of each
// and calls it at fixed points of the frame (see Engine::step).
#include <memory>
#include <type_traits>
#include <vector>

namespace engine {

class Engine;
class GameObject;
class Runtime;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Start of the frame, right after input is latched and before any hook:
    // pointer routing, so the frame's hooks see this frame's clicks.
    virtual void begin_frame() {}
    // Phase 2, once per fixed step, after the physics-step hooks.
    virtual void simulate(float /*step_seconds*/) {}
    // Phase 2, after simulate: hand buffered contacts to the hooks.
    virtual void deliver_events() {}
    // Phase 3, after the frame hooks (crowds, audio bookkeeping).
    virtual void frame(float /*frame_seconds*/) {}
    // Phase 5: animation, IK and state-entered hooks.
    virtual void animate(float /*frame_seconds*/) {}
    // Phase 7.
    virtual void render() {}
    // After a scene has been loaded and its objects created.
    virtual void scene_loaded() {}
    // Just before an object is destroyed, for systems holding per-object data.
    virtual void object_destroyed(GameObject&) {}
};

using SystemFactory = std::unique_ptr<EngineSystem> (*)(Runtime&);
// Lower order runs first within each phase.
bool register_system(int order, SystemFactory factory);
// Every registered factory, lowest order first (the engine makes one of each).
std::vector<SystemFactory> system_factories();

} // namespace engine

// A system is made from the Engine, or from the Runtime where its area sits
// below the engine (input, scene): whichever its constructor takes.
#define ENGINE_SYSTEM(Type, Order)                                                                \
    [[maybe_unused]] static const bool ENGINE_CAT_(engine_system_, __LINE__) =                     \
        ::engine::register_system(Order, [](auto& r) -> std::unique_ptr<::engine::EngineSystem> {     \
            if constexpr (std::is_constructible_v<Type, ::engine::Runtime&>)                        \
                return std::make_unique<Type>(r);                                                 \
            else                                                                                  \
                return std::make_unique<Type>(r.engine());                                        \
        })
#ifndef ENGINE_CAT_
#define ENGINE_CAT_IMPL_(a, b) a##b
#define ENGINE_CAT_(a, b) ENGINE_CAT_IMPL_(a, b)
#endif

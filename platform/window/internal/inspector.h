#pragma once
// The developer inspector (F1, off by default): the scene tree, every
// registered field of the selected object's components (edited live through
// the registry), a frame-time graph with the time of each part of the frame,
// and the engine log. Drawn over the game on the window only: screenshots
// never show it. Needs the window's GL context.
#include <memory>

union SDL_Event;
struct SDL_Window;

namespace engine {

class Engine;

class Inspector {
public:
    Inspector(Engine& engine, SDL_Window* window, void* gl_context);
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    bool visible() const { return visible_; }
    void toggle() { visible_ = !visible_; }

    // True when the inspector takes the event (the game must not see it).
    bool handle(const SDL_Event& event);
    // Draws into the bound (default) framebuffer of `width` x `height` pixels.
    void draw(float frame_ms, float render_ms);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool visible_ = false;
};

} // namespace engine

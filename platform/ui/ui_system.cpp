/*
 * Turns pointer, key and pad input into button clicks, drag events and a moving focus, and offers
 * clicks and drags as synthetic gestures too. Each frame the canvases are fitted first, then the
 * pointer is routed, then the focus is worked out, so both act on the current layout. Hit testing,
 * focus and gestures build their element list the same way from the registered canvases, so they
 * agree on what lies on top. A press lives in press_ from pointer down to release and holds
 * handles, because handlers may destroy objects in between.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/drag_handler.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/spatial_navigation.h"
#include "platform/ui/ui_back.h"

namespace engine {

namespace {
// ---- element queries ----------------------------------------------------------
bool catches_pointer(const GameObject& o) {
    // An Image with raycastTarget off does not settle the answer: an enabled Button on the same
    // object still makes it catch the pointer.
    for (const auto& c : o.components()) {
        if (!c->is_active_and_enabled()) continue;
        if (const auto* img = dynamic_cast<const Image*>(c.get()); img && img->raycastTarget) return true;
        if (dynamic_cast<const Button*>(c.get())) return true;
    }
    return false;
}

// Null for a disabled RectTransform as well as a missing one. Everything collect() lists has
// passed this test, so code working on a fresh list uses the result unchecked.
RectTransform* active_rect(const GameObject& o) {
    auto* r = o.get_component<RectTransform>();
    return r && r->is_active_and_enabled() ? r : nullptr;
}

bool is_active_canvas(const GameObject& o) {
    const auto* c = o.get_component<Canvas>();
    return c && c->is_active_and_enabled();
}

// Starts at the hit object itself and climbs, so a hit on an icon inside a button finds that
// button. A disabled Button is passed over and the climb goes on; a non-interactable one is
// returned, so it takes the press instead of letting it through to a button above it.
Button* button_for(GameObject& hit) {
    for (GameObject* o = &hit; o; o = o->parent()) {
        auto* b = o->get_component<Button>();
        if (b && b->is_active_and_enabled()) return b;
    }
    return nullptr;
}

// The DragHandler pointer is not owned: use it only while the Ref beside it still resolves.
std::vector<std::pair<Ref<Component>, DragHandler*>> drag_handlers_of(const GameObject& o) {
    std::vector<std::pair<Ref<Component>, DragHandler*>> out;
    for (const auto& c : o.components())
        if (c->is_active_and_enabled())
            if (auto* h = dynamic_cast<DragHandler*>(c.get())) out.emplace_back(Ref<Component>(c.get()), h);
    return out;
}

GameObject* drag_target_for(GameObject& hit) {
    for (GameObject* o = &hit; o; o = o->parent())
        if (!drag_handlers_of(*o).empty()) return o;
    return nullptr;
}

// Lists a parent before its children and earlier siblings before later ones, which is the painting
// order. An inactive object cuts off its whole subtree, while an active one without a usable
// rectangle is only left out itself and its children are still visited.
void collect(GameObject& o, const GameObject& canvas_root, std::vector<GameObject*>& out) {
    if (!o.active_in_hierarchy()) return;
    // A nested canvas is a layer of its own, sorted by its own order.
    if (&o != &canvas_root && is_active_canvas(o)) return;
    if (active_rect(o)) out.push_back(&o);
    for (GameObject* c : o.children()) collect(*c, canvas_root, out);
}

void deliver(Engine& engine, GameObject& target, void (DragHandler::*hook)(const PointerEvent&),
             const PointerEvent& event) {
    // Handles first: a handler may destroy its neighbours.
    for (auto& [ref, handler] : drag_handlers_of(target)) {
        Component* c = ref.get();
        // Tested again before each call, since the list was made before the first handler ran and
        // that one may have disabled this one.
        if (!c || !c->is_active_and_enabled()) continue;
        DragHandler* h = handler;
        engine.guarded(*c, [&] { (h->*hook)(event); });
    }
}

std::string point_text(vec2 p) { return fmt::format("({:g},{:g})", p.x, p.y); }

// Points the input at a synthetic gesture while its handlers run (they read
// pointer_position()); afterwards the pointer stays where the gesture ended,
// with the held state it had before.
class PointerOverride {
public:
    explicit PointerOverride(Input& input) : input_(input), was_held_(input.pointer_held()), last_(input.pointer_position()) {}
    ~PointerOverride() { input_.set_pointer_now(last_, was_held_); }
    PointerOverride(const PointerOverride&) = delete;
    PointerOverride& operator=(const PointerOverride&) = delete;

    void move_to(vec2 p) {
        // The pointer reads as held at every step, as it would in a real drag.
        input_.set_pointer_now(p, true);
        last_ = p;
    }

private:
    Input& input_;
    bool was_held_;
    vec2 last_;
};
} // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) {}

void UiSystem::add(Canvas& c) {
    // A canvas entered twice would have its elements listed twice.
    if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end()) canvases_.push_back(&c);
}

// canvases_ holds plain pointers, so a canvas has to be removed before it is destroyed.
void UiSystem::remove(Canvas& c) { std::erase(canvases_, &c); }

void UiSystem::set_screen_size(vec2 size) {
    if (size.x > 0.f && size.y > 0.f) screen_ = size;
}

void UiSystem::record(std::string line) {
    lines_.add(std::move(line));
}

// ---- hit testing ------------------------------------------------------------------
namespace {
void fill_elements(const std::vector<Canvas*>& canvases, std::vector<Canvas*>& order, std::vector<GameObject*>& out) {
    order = canvases;
    // Sorts a copy, so canvases_ keeps the order of adding. The sort is stable: among equal orders
    // the canvas added later ends up on top. Canvases A, B, C with orders 1, 0, 0 come out as B,
    // C, A, so A is topmost.
    std::stable_sort(order.begin(), order.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    out.clear();
    for (Canvas* c : order) collect(c->game_object(), c->game_object(), out);
}

// The topmost element of `elements` (back to front) catching the pointer at `p`.
GameObject* top_at(const std::vector<GameObject*>& elements, vec2 p) {
    // Read from the end because the last element painted is the topmost.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (catches_pointer(**it) && active_rect(**it)->contains_screen_point(p)) return *it;
    return nullptr;
}
} // namespace

std::vector<GameObject*> UiSystem::elements_back_to_front() const {
    std::vector<Canvas*> order;
    std::vector<GameObject*> out;
    fill_elements(canvases_, order, out);
    return out;
}

GameObject* UiSystem::element_at(vec2 screen) const { return top_at(elements_back_to_front(), screen); }

Button* UiSystem::button_at(vec2 screen) const {
    GameObject* hit = element_at(screen);
    return hit ? button_for(*hit) : nullptr;
}

// ---- the pointer ------------------------------------------------------------------
void UiSystem::begin_frame() {
    // Canvases made or shown since the last drawing fit before anything hits them.
    if (screen_) apply_canvas_scaler(*this, *screen_);
    // The pointer goes before the focus: a click may close a panel, and the focus must then be
    // worked out on what is left.
    route_pointer();
    update_focus();
}

void UiSystem::route_pointer() {
    Input& in = engine_.input();
    const vec2 p = in.pointer_position();
    if (engine_.cursor_captured()) {
        // The mouse is looking round, not pointing: a click fires, it does
        // not press whatever sits where the cursor was last seen.
        if (press_.active) press_ = {};
        return;
    }
    if (in.pointer_down()) {
        // A press still open when a new one starts is ended where it was last seen, so its drag
        // gets its on_end_drag before press_ is overwritten.
        if (press_.active) end_press(press_.last);
        begin_press(p);
        // A click on a panel is the panel's: it never fires a weapon.
        if (press_.active) in.swallow_until_released(KeyCode::Mouse0);
        return;
    }
    // A press that began off the UI stays off it: sliding onto a button with the pointer held does
    // nothing.
    if (!press_.active) return;
    // Moves before it ends, so a motion and a release in the same frame still give the drag its
    // final point.
    if (p != press_.last) move_press(p);
    // Not being held ends the press too, so it cannot stay open when no pointer-up is reported.
    if (in.pointer_up() || !in.pointer_held()) end_press(p);
}

void UiSystem::begin_press(vec2 p) {
    press_ = {};
    GameObject* hit = element_at(p);
    if (!hit) return;
    press_.active = true;
    press_.hit = hit;
    press_.button = button_for(*hit);
    press_.drag_target = drag_target_for(*hit);
    press_.last = p;
    // Without a button the press is still active: it can drag and it belongs to the UI, but it
    // never clicks.
    press_.can_click = press_.button != nullptr;
}

void UiSystem::move_press(vec2 p) {
    GameObject* target = press_.drag_target.get();
    // With nothing to drag, only the last point is followed and can_click is kept, so the pointer
    // may leave a plain button and come back to click it.
    if (!target || !target->active_in_hierarchy()) {
        press_.last = p;
        return;
    }
    if (!press_.dragging) {
        press_.dragging = true;
        press_.can_click = false;
        // The drag begins at the point before this motion with a zero delta, so the on_drag deltas
        // add up from there. A press at (100,50) moved to (104,50) gives a begin at (100,50), then
        // a drag at (104,50) with delta (4,0).
        deliver(engine_, *target, &DragHandler::on_begin_drag, {press_.last, vec2{0.f}, target});
    }
    const PointerEvent e{p, p - press_.last, target};
    press_.last = p;
    // The handle is read again because on_begin_drag may have destroyed the target.
    if (press_.drag_target) deliver(engine_, *target, &DragHandler::on_drag, e);
}

void UiSystem::end_press(vec2 p) {
    // Emptied before any handler or click runs, so pressed() and pressed_button() already read
    // null inside them.
    Press done = std::exchange(press_, {});
    if (done.dragging) {
        // A target destroyed during the drag gets neither on_end_drag nor a recorded line.
        if (GameObject* target = done.drag_target.get()) {
            deliver(engine_, *target, &DragHandler::on_end_drag, {p, vec2{0.f}, target});
            record(fmt::format("drag {} to {}", target->path(), point_text(p)));
        }
        return;
    }
    Button* b = done.button.get();
    // The release is hit tested afresh, so a button that has been covered since the press does not
    // click. Buttons are compared, not objects: letting go over another child of the same button
    // still counts.
    if (!done.can_click || !b || button_at(p) != b) return;
    // Taken before the click, which may destroy the button.
    const std::string path = b->game_object().path();
    if (b->click()) record("click " + path);
}

// ---- focus ---------------------------------------------------------------------------
GameObject* UiSystem::gather_focusable() const {
    fill_elements(canvases_, order_, elements_);
    GameObject* back = nullptr;
    std::size_t from = 0;
    // No early exit: the list runs back to front, so the last match is the topmost panel. With a
    // button at 0, a panel with UiBack at 1 and its button at 2, `from` is 1, so button 0 is left
    // out and button 2 stays.
    for (std::size_t i = 0; i < elements_.size(); ++i)
        if (const auto* b = elements_[i]->get_component<UiBack>(); b && b->is_active_and_enabled()) {
            back = elements_[i];
            from = i;
        }
    focusable_.clear();
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        GameObject* o = elements_[i];
        // From the topmost panel with a way back: it, its buttons and what lies over it.
        if (back && i < from) continue;
        auto* b = o->get_component<Button>();
        if (!b || !b->is_active_and_enabled() || !b->interactable) continue;
        // The same test click_object makes at the centre, so a button listed here is one a click
        // there would reach. The top element may be a child of the button, hence the climb through
        // button_for.
        GameObject* top = top_at(elements_, active_rect(*o)->screen_rect().center());
        if (top && button_for(*top) == b) focusable_.push_back(b);
    }
    return back;
}

std::vector<Button*> UiSystem::focusable_buttons() const {
    gather_focusable();
    return focusable_;
}

void UiSystem::update_focus() {
    work_focus();
    // The recorder follows the focus a key player sees: "focus Canvas/Pause/Resume".
    if (Button* f = focused_button(); f && f != recorded_focus_.get()) record("focus " + f->game_object().path());
    // Becomes null while the focus is hidden, so showing it again on the same button is recorded
    // again.
    recorded_focus_ = focused_button();
}

void UiSystem::work_focus() {
    Input& in = engine_.input();
    const vec2 p = in.pointer_position();
    const bool pointer_used = p != last_pointer_ || in.pointer_down() || !in.touches().empty();
    // Updated before the capture check, so motion made while the cursor was captured does not
    // count as pointer use in the first free frame.
    last_pointer_ = p;
    if (engine_.cursor_captured()) {
        // The keys are the player's while a level runs.
        focus_shown_ = false;
        return;
    }
    if (pointer_used) focus_shown_ = false;

    // One direction a frame, tested in this order: up and left pressed together move up.
    std::optional<NavDirection> move;
    if (in.raw_key_down(KeyCode::UpArrow) || in.pad_down(PadButton::DpadUp) || in.pad_down(PadButton::LeftStickUp))
        move = NavDirection::up;
    else if (in.raw_key_down(KeyCode::DownArrow) || in.pad_down(PadButton::DpadDown) ||
             in.pad_down(PadButton::LeftStickDown))
        move = NavDirection::down;
    else if (in.raw_key_down(KeyCode::LeftArrow) || in.pad_down(PadButton::DpadLeft) ||
             in.pad_down(PadButton::LeftStickLeft))
        move = NavDirection::left;
    else if (in.raw_key_down(KeyCode::RightArrow) || in.pad_down(PadButton::DpadRight) ||
             in.pad_down(PadButton::LeftStickRight))
        move = NavDirection::right;
    const bool enter = in.raw_key_down(KeyCode::Return), pad_a = in.pad_down(PadButton::A);
    const bool escape = in.raw_key_down(KeyCode::Escape), pad_b = in.pad_down(PadButton::B);
    // Saves collecting the elements when there is nothing to do. While the focus shows, the work
    // goes on every frame, so a focus whose button has gone is replaced at once.
    if (!move && !enter && !pad_a && !escape && !pad_b && !focus_shown_) return;

    GameObject* back = gather_focusable();
    // A focus that has gone (its panel closed, another opened) lands on the
    // first button that can be pressed now.
    const bool valid = focus_ && std::find(focusable_.begin(), focusable_.end(), focus_.get()) != focusable_.end();
    // `valid` keeps its old value, so the press that brought us here only shows the new button and
    // neither presses it nor moves on from it.
    if (!valid) focus_ = focusable_.empty() ? nullptr : focusable_.front();
    if (escape || pad_b) {
        GameObject* target = back ? back->get_component<UiBack>()->button.get() : nullptr;
        // A way back that is covered (an advert over the panel) leaves the
        // key to the game, which knows what Escape means there.
        std::string why_not;
        if (target && click_object(*target, why_not)) {
            if (escape) in.swallow_until_released(KeyCode::Escape);
            if (pad_b) in.swallow_pad_until_released(PadButton::B);
        }
        return; // the next frame finds the panel that is left
    }
    // Nothing can be focused, so Return and A are not swallowed and stay with the game.
    if (!focus_) {
        focus_shown_ = false;
        return;
    }
    if (enter || pad_a) {
        // Swallowed even when the press only brings up the focus, so the game does not act on it
        // as well.
        if (enter) in.swallow_until_released(KeyCode::Return);
        if (pad_a) in.swallow_pad_until_released(PadButton::A);
        // The first press shows where the focus is; the next one presses.
        if (focus_shown_ && valid) {
            std::string why_not;
            if (!click_object(focus_->game_object(), why_not)) engine_.log().warning("focus: " + why_not);
        }
        focus_shown_ = true;
        return;
    }
    if (move) {
        if (focus_shown_ && valid) {
            // rects_ runs parallel to focusable_, so the index found picks the button. The focused
            // button is in the list too but never wins, as its centre is not past itself. When
            // nothing lies that way the focus stays put.
            rects_.clear();
            for (Button* b : focusable_) rects_.push_back(active_rect(b->game_object())->screen_rect());
            const ScreenRect from = active_rect(focus_->game_object())->screen_rect();
            if (auto next = nearest_in_direction(from, rects_, *move)) focus_ = focusable_[*next];
        }
        focus_shown_ = true;
    }
}

// ---- synthetic gestures --------------------------------------------------------------
bool UiSystem::reachable(GameObject& o, vec2& centre, std::string& why_not) const {
    if (!o.active_in_hierarchy()) {
        why_not = fmt::format("'{}' is inactive", o.path());
        return false;
    }
    RectTransform* r = active_rect(o);
    if (!r) {
        why_not = fmt::format("'{}' has no RectTransform", o.path());
        return false;
    }
    bool under_canvas = false;
    // Starts at `o` itself, so the canvas object counts as being under its own canvas.
    for (const GameObject* a = &o; a && !under_canvas; a = a->parent()) under_canvas = is_active_canvas(*a);
    if (!under_canvas) {
        why_not = fmt::format("'{}' is not under an active Canvas", o.path());
        return false;
    }
    // Taken from screen_rect, so it is the point where the element is drawn, with any anchor or
    // keepOnScreen shift included.
    centre = r->screen_rect().center();
    return true;
}

bool UiSystem::click_object(GameObject& o, std::string& why_not) {
    auto* b = o.get_component<Button>();
    // An inactive object without a Button passes here so that reachable() can report it as
    // inactive. Beyond that call `b` is not null.
    if (o.active_in_hierarchy() && !b) {
        why_not = fmt::format("'{}' has no Button", o.path());
        return false;
    }
    vec2 centre;
    if (!reachable(o, centre, why_not)) return false;
    if (!b->enabled()) {
        why_not = fmt::format("'{}': its Button is disabled", o.path());
        return false;
    }
    if (!b->interactable) {
        why_not = fmt::format("'{}' is not interactable", o.path());
        return false;
    }
    GameObject* top = element_at(centre);
    if ((top ? button_for(*top) : nullptr) != b) {
        why_not = top ? fmt::format("'{}' is covered by '{}' at {}", o.path(), top->path(), point_text(centre))
                      : fmt::format("'{}': nothing catches the pointer at {}", o.path(), point_text(centre));
        return false;
    }
    // Copied first because the click may destroy `o`, and both outcomes below need the path.
    const std::string path = o.path();
    if (!b->click()) {
        why_not = fmt::format("'{}' did not react", path);
        return false;
    }
    record("click " + path);
    return true;
}

bool UiSystem::drag_event(GameObject& o, vec2 position, std::string& why_not) {
    vec2 centre;
    if (!reachable(o, centre, why_not)) return false;
    GameObject* wanted = drag_target_for(o);
    if (!wanted) {
        why_not = fmt::format("'{}' has no drag handler", o.path());
        return false;
    }
    const vec2 pointer = engine_.input().pointer_position();
    // The delta is measured from the real pointer, which is not moved: with the pointer at
    // (100,100), an event at (130,90) carries (30,-10).
    deliver(engine_, *wanted, &DragHandler::on_drag, {position, position - pointer, wanted});
    record(fmt::format("drag event {} at {}", o.path(), point_text(position)));
    return true;
}

bool UiSystem::drag_object(GameObject& o, vec2 to, int steps, std::string& why_not) {
    vec2 start;
    if (!reachable(o, start, why_not)) return false;
    GameObject* wanted = drag_target_for(o);
    if (!wanted) {
        why_not = fmt::format("'{}' has no drag handler", o.path());
        return false;
    }
    GameObject* top = element_at(start);
    // Drag targets are compared, so a different object on top is fine as long as its drags go to
    // the same target.
    if (!top || drag_target_for(*top) != wanted) {
        why_not = top ? fmt::format("'{}' is covered by '{}' at {}", o.path(), top->path(), point_text(start))
                      : fmt::format("'{}': nothing catches the pointer at {}", o.path(), point_text(start));
        return false;
    }
    // Also keeps the division by `steps` below from being one by zero.
    steps = std::max(steps, 1);
    // Tells when a handler has destroyed the target: the remaining moves and on_end_drag are then
    // skipped, and `wanted` is not used again.
    const Ref<GameObject> target(wanted);
    {
        PointerOverride pointer(engine_.input());
        pointer.move_to(start);
        deliver(engine_, *wanted, &DragHandler::on_begin_drag, {start, vec2{0.f}, wanted});
        vec2 last = start;
        for (int i = 1; i <= steps && target; ++i) {
            // Each point is worked out from `start` instead of being added up, so rounding does
            // not build up. From (0,0) to (100,40) in 4 steps it gives (25,10), (50,20), (75,30)
            // and (100,40), each with delta (25,10).
            const vec2 p = start + (to - start) * (static_cast<float>(i) / static_cast<float>(steps));
            pointer.move_to(p);
            deliver(engine_, *wanted, &DragHandler::on_drag, {p, p - last, wanted});
            last = p;
        }
        if (target) deliver(engine_, *wanted, &DragHandler::on_end_drag, {to, vec2{0.f}, wanted});
    }
    record(fmt::format("drag {} to {}", o.path(), point_text(to)));
    return true;
}

ENGINE_SYSTEM(UiSystem, 10);

namespace {
// The constant exists for its initialiser, which registers the recorder during static
// initialisation. An engine without a UiSystem yields an empty list.
const bool ui_recorder_registered = register_recorder("ui", [](Engine& e) {
    auto* s = e.system<UiSystem>();
    return s ? s->recorded() : std::vector<std::string>{};
});
} // namespace

} // namespace engine

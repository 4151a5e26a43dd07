#pragma once
// The saved on-screen control layout: each of the eleven touch controls has a
// drag component (on the copy shown in a customisation panel) and a restore
// component (on the control used in play). They never talk to each other; they
// meet only through the preference store, under the keys of
// key::control_layout.
//
// The eleven pairs differ only in their keys and the name of their control
// field, so the behaviour lives in two base classes and the pairs are stamped
// out by FPS_LAYOUT_CONTROL below (see control_drag.h, control_drop.h).
//
// Beyond the saved place itself: every control is drawn and hit fully on
// screen whatever the window size (its RectTransform keeps on screen; the
// saved values stay as dropped), and a control whose saved place is deleted
// (the layout reset, see layout_reset.h) goes back to where the scene put it.
#include <string>
#include <vector>

#include "controls/layout_grid.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/ui/drag_handler.h"
#include "state/saved_keys.h"

namespace engine {
class PreferenceStore;
}

namespace controls {

// How far from the origin a saved coordinate may be, in pixels: four times
// the largest window side the game opens (16384). A finger dragged past the
// screen's edge, or a layout saved on a much larger screen, stays well inside
// it; NaN, infinities and values like 3.4e38 are not a place a finger left.
inline constexpr float layout_coordinate_limit = 65536.f;

// True when `v` can be a saved control coordinate: finite and no further than
// layout_coordinate_limit from 0.
bool layout_coordinate_ok(float v);

// The saved coordinates restore_layout() would not use: bit 0 for x, 1 for y,
// 2 for z, with the values read.
struct LayoutRejected {
    unsigned keys = 0;
    float values[3] = {0.f, 0.f, 0.f};
};

// Restores one control: `position` becomes three zeros; when the control's flag
// is exactly "true" and the saved x, y, z are all usable (layout_coordinate_ok)
// they are read into it and `control` is placed there. True when the control
// was placed. A usable flag with unusable values leaves `position` zeros, the
// control where it is, and notes them in `rejected` when given. Throws the
// engine's missing-reference error (after filling `position`) when the control
// is to be placed and `control` is gone.
bool restore_layout(engine::PreferenceStore& prefs, const key::ControlLayoutKeys& keys,
                    const engine::Ref<engine::GameObject>& control, std::vector<float>& position,
                    LayoutRejected* rejected = nullptr);

// Shared by both halves of a pair: its keys and where its two fields live.
class LayoutControl : public engine::Component {
public:
    const key::ControlLayoutKeys& layout_keys() const { return *keys_; }

protected:
    explicit LayoutControl(std::size_t index) : keys_(&key::control_layout[index]) {}
    // The control field (named after the control: `Fire`, `Movement`, ...).
    virtual engine::Ref<engine::GameObject>& control() = 0;
    virtual std::vector<float>& button_position() = 0;

    // At start-up, before the first restore: notes the scene's place of the
    // control and keeps it (and `also`, when given) on screen.
    void settle(engine::GameObject* also = nullptr);
    // restore_layout(); when the control is not customised any more, or its
    // saved place cannot be used, but it was placed from saved keys, it goes
    // back to the scene's place. An unusable saved value gets one line naming
    // its key.
    void restore();

private:
    void report(const LayoutRejected& rejected);

    const key::ControlLayoutKeys* keys_;
    engine::vec3 home_{0.f}; // the control's local position in the scene
    bool home_known_ = false;
    bool placed_ = false; // last restore put the control at its saved place
    // The unusable values already reported (bit per key, as LayoutRejected),
    // so the line is written when a value goes bad, not every frame.
    unsigned reported_ = 0;
    float reported_values_[3] = {0.f, 0.f, 0.f};
};

// The drag half: follows the pointer while dragged, saving at every step
// (onto the grid's crossings when the panel's grid snaps).
class LayoutDrag : public LayoutControl, public engine::DragHandler {
public:
    void on_start() override;
    void on_frame() override;
    void on_drag(const engine::PointerEvent&) override;
    // Puts the control at its saved place (start-up and every frame).
    void SetKey();

protected:
    using LayoutControl::LayoutControl;

private:
    // The grid of the panel it is dragged on, if it has one (found at start-up).
    engine::Ref<LayoutGrid> grid_;
};

// The restore half: puts the in-play control at its saved place.
class LayoutDrop : public LayoutControl {
public:
    void on_start() override;
    void on_frame() override;
    // Puts the control at its saved place and notes the flag in the log.
    void GetKey();

protected:
    using LayoutControl::LayoutControl;

private:
    // The flag text last written to the log: the log gets a line when the flag
    // changes, not every frame.
    std::string logged_flag_;
    bool logged_ = false;
};

} // namespace controls

// One member of a pair. Fields in scene order: the control, then
// `ButtonPosition` (x, y, z working copy).
#define FPS_LAYOUT_CONTROL(Type, Base, Control, Index)                                   \
    class Type : public ::controls::Base {                                               \
    public:                                                                              \
        engine::Ref<engine::GameObject> Control;                                         \
        std::vector<float> ButtonPosition{0.f, 0.f, 0.f};                                \
        Type() : ::controls::Base(Index) {}                                              \
                                                                                         \
    protected:                                                                           \
        engine::Ref<engine::GameObject>& control() override { return Control; }         \
        std::vector<float>& button_position() override { return ButtonPosition; }        \
    }

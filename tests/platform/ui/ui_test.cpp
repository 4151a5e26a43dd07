/*
 * Drives the UI as a window would, by setting pointer state on the engine's input and stepping
 * frames, and checks which element reacts. The fixture loads one scene into a new engine for each
 * test. Scene buttons call a counter component, whose lines reach the fixture's list through a
 * global pointer and mix there with lines from listeners. A recorder named "ui" also tells of
 * clicks on buttons that call nothing. Input takes effect at a step, so the pointer helpers set
 * the state first and step after.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/core/registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/drag_handler.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace ui_test {

using namespace engine;

// What the scene's buttons call: one line per call, shared with the listeners.
std::vector<std::string>* calls = nullptr;

// Receives the scene's onClick bindings, which name it by object, component and operation.
class UiTestCounter : public Component {
public:
    // Cuts the argument to a whole number, so 9 in the scene gives "bound 9"; without a list the
    // call does nothing.
    void bump(float n) {
        if (calls) calls->push_back("bound " + std::to_string(static_cast<int>(n)));
    }
};

// Records the drag events it gets, and what the input said at the time.
class UiTestDrag : public Component, public DragHandler {
public:
    // Makes on_drag throw, but only after it has recorded, so a failing handler still shows what
    // it got.
    bool fail = false;
    std::vector<std::string> seen;
    // Read from the input, not from the event, to show that code polling the input during a drag
    // sees the same positions.
    std::vector<vec2> pointer_during_drag;

    void on_begin_drag(const PointerEvent& e) override { note("begin", e); }
    void on_drag(const PointerEvent& e) override {
        pointer_during_drag.push_back(input().pointer_position());
        note("drag", e);
        if (fail) throw std::runtime_error("drag went wrong");
    }
    void on_end_drag(const PointerEvent& e) override { note("end", e); }

private:
    // Builds lines such as "drag 610,105 d10,5 Stick": the position, the change since the event
    // before, and the pressed object's name, or "-" without one. Fractions are dropped.
    void note(const char* what, const PointerEvent& e) {
        seen.push_back(std::string(what) + " " + std::to_string(int(e.position.x)) + "," +
                       std::to_string(int(e.position.y)) + " d" + std::to_string(int(e.delta.x)) + "," +
                       std::to_string(int(e.delta.y)) + " " + (e.pressed ? e.pressed->name() : "-"));
    }
};

// Ties the C++ types to the names in the scene text; without this the layout's "UiTestCounter" and
// "bump" would refer to nothing.
ENGINE_COMPONENT(UiTestCounter, "UiTestCounter") { t.operation("bump", &UiTestCounter::bump); }
ENGINE_COMPONENT(UiTestDrag, "UiTestDrag") { t.field("fail", &UiTestDrag::fail); }

// Screen layout (pixels, bottom-left origin):
//   Back   x 0..200,   y 50..150  button, with an icon child at x 30..70
//   Front  x 150..200, y 50..150  button over Back's right end (later sibling)
//   Label  text over Back's middle; Shade: an image that lets the pointer through
//   Blocker x 90..110, y 130..150: an image that catches the pointer, no button
//   Popup canvas (first in the file, sortingOrder 5): Cover over Under at 400,400
//   Stick  x 550..650, y 50..150: drag handler (and a button)
constexpr const char* layout = R"({"objects": [
  {"name": "Counter", "components": [{"type": "UiTestCounter"}]},
  {"name": "Popup", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
    {"name": "Cover", "position": [400, 400, 0], "components": [
      {"type": "RectTransform", "width": 50, "height": 50}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Counter", "component": "UiTestCounter", "operation": "bump", "argument": 9}]}]}
  ]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Back", "position": [100, 100, 0], "components": [
      {"type": "RectTransform", "width": 200, "height": 100}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Counter", "component": "UiTestCounter", "operation": "bump", "argument": 1}]}],
     "children": [
      {"name": "Icon", "position": [-50, 0, 0], "components": [{"type": "RectTransform", "width": 40, "height": 40}, {"type": "Image"}]}
     ]},
    {"name": "Front", "position": [175, 100, 0], "components": [
      {"type": "RectTransform", "width": 50, "height": 100}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "Label", "position": [100, 100, 0], "components": [
      {"type": "RectTransform", "width": 60, "height": 30}, {"type": "Text", "text": "Buy"}]},
    {"name": "Shade", "position": [100, 100, 0], "components": [
      {"type": "RectTransform", "width": 200, "height": 100}, {"type": "Image", "raycastTarget": false}]},
    {"name": "Blocker", "position": [100, 140, 0], "components": [
      {"type": "RectTransform", "width": 20, "height": 20}, {"type": "Image"}]},
    {"name": "Under", "position": [400, 400, 0], "components": [
      {"type": "RectTransform", "width": 50, "height": 50}, {"type": "Button"}]},
    {"name": "Off", "active": false, "position": [800, 100, 0], "components": [
      {"type": "RectTransform"}, {"type": "Button"}]},
    {"name": "Locked", "position": [800, 300, 0], "components": [
      {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button", "interactable": false}]},
    {"name": "Plain", "position": [800, 500, 0], "components": [{"type": "RectTransform"}, {"type": "Image"}]},
    {"name": "Bare", "position": [1000, 100, 0], "components": [{"type": "Button"}]},
    {"name": "Stick", "position": [600, 100, 0], "components": [
      {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}, {"type": "UiTestDrag"}],
     "children": [
      {"name": "Knob", "components": [{"type": "RectTransform", "width": 20, "height": 20}, {"type": "Image"}]}
     ]}
  ]},
  {"name": "Loose", "position": [1200, 100, 0], "components": [{"type": "RectTransform"}, {"type": "Button"}]}
]})";

class UiScene : public ::testing::Test {
protected:
    void SetUp() override {
        calls = &lines;
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(layout, "ui_test", &error)) << error;
        ui = e.system<UiSystem>();
        ASSERT_NE(ui, nullptr);
        e.step(0.02f);
    }
    // The list dies with the fixture, so the global must not go on pointing at it. Members are
    // destroyed in reverse order, the list before the engine, so a call during the engine's
    // destruction would otherwise write to a dead list.
    void TearDown() override { calls = nullptr; }

    // Throws on an unknown path, so a typo fails the test with the path named instead of
    // dereferencing null.
    GameObject& obj(const char* path) {
        GameObject* o = e.find_path(path);
        if (!o) throw std::runtime_error(std::string("no object ") + path);
        return *o;
    }
    Button& button(const char* path) { return *obj(path).get_component<Button>(); }
    void press(vec2 p) {
        e.input().set_pointer(p);
        e.input().set_pointer_held(true);
        e.step(0.02f);
    }
    // Leaves the held state alone: after press this is a drag, after release mere hovering.
    void move(vec2 p) {
        e.input().set_pointer(p);
        e.step(0.02f);
    }
    void release(vec2 p) {
        e.input().set_pointer(p);
        e.input().set_pointer_held(false);
        e.step(0.02f);
    }
    void tap(vec2 p) {
        press(p);
        release(p);
    }
    // Gives the lines recorded since the test began; clearing the fixture's list does not shorten
    // them.
    std::vector<std::string> ui_lines() {
        std::vector<std::string> out;
        read_recorder(e, "ui", out);
        return out;
    }

    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    UiSystem* ui = nullptr;
    std::vector<std::string> lines;
};

TEST_F(UiScene, TopmostElementTakesThePress) {
    struct Case {
        vec2 at;
        const char* button; // "" = none
        const char* why;
    };
    // Shade covers the whole of Back and Front and comes after both, so the rows that expect those
    // two also depend on raycastTarget being false there.
    const Case cases[] = {
        {{20, 100}, "Canvas/Back", "plain hit"},
        {{175, 100}, "Canvas/Front", "later sibling on top"},
        {{50, 100}, "Canvas/Back", "child image passes the press up to its button"},
        {{100, 100}, "Canvas/Back", "text and non-target images do not block"},
        {{100, 140}, "", "an image that catches the pointer blocks what is under it"},
        {{400, 400}, "Popup/Cover", "higher sorting order wins over file order"},
        {{600, 100}, "Canvas/Stick", "the knob passes the press up"},
        {{900, 900}, "", "empty screen"},
        {{1200, 100}, "", "not under a canvas"},
    };
    for (const Case& c : cases) {
        Button* b = ui->button_at(c.at);
        EXPECT_EQ(b ? b->game_object().path() : std::string(), c.button) << c.why;
    }
}

TEST_F(UiScene, PointerClicksOnlyAnActiveInteractableButtonReleasedOverIt) {
    tap({20, 100});
    EXPECT_EQ(lines, (std::vector<std::string>{"bound 1"}));
    tap({400, 400});
    EXPECT_EQ(lines, (std::vector<std::string>{"bound 1", "bound 9"}));
    EXPECT_EQ(ui_lines(), (std::vector<std::string>{"click Canvas/Back", "click Popup/Cover"}));

    // Empties only the bound calls. The recorder keeps its two clicks, and the last check expects
    // still two, so none of the attempts below may add one.
    lines.clear();
    // Released elsewhere: no click. Pressed next to it and released on it: none either.
    press({20, 100});
    release({900, 900});
    press({900, 900});
    release({20, 100});
    // A non-interactable button on top swallows the press; Back under it gets nothing.
    button("Canvas/Front").interactable = false;
    // Front has no onClick, so a click on it would show only in the recorder, while one leaking
    // through to Back would add "bound 1".
    tap({175, 100});
    // A disabled Button component or an inactive object does not react.
    button("Canvas/Back").set_enabled(false);
    tap({20, 100});
    button("Canvas/Back").set_enabled(true);
    obj("Canvas/Back").set_active(false);
    tap({20, 100});
    EXPECT_TRUE(lines.empty());
    obj("Canvas/Back").set_active(true);
    // A button made non-interactable while held does not click on release.
    press({20, 100});
    // Changed between the press frame and the release frame, so the button's state at release has
    // to count, not just at the press.
    button("Canvas/Back").interactable = false;
    release({20, 100});
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(ui_lines().size(), 2u);
}

TEST_F(UiScene, BindingsThenListenersRunAndListenersCanBeRemoved) {
    Button& back = button("Canvas/Back");
    back.add_listener([&] { lines.push_back("listener a"); });
    // Throws after adding its line, to show that the exception ends up in the log and that
    // listener c still gets its turn.
    back.add_listener([&] {
        lines.push_back("listener b");
        throw std::runtime_error("listener failed");
    });
    back.add_listener([&] { lines.push_back("listener c"); });
    tap({20, 100});
    EXPECT_EQ(lines, (std::vector<std::string>{"bound 1", "listener a", "listener b", "listener c"}));
    EXPECT_TRUE(e.log().contains("listener failed"));

    // A listener that clears the list mid-click: the click still finishes.
    lines.clear();
    // Drops only what add_listener added; the scene's own binding stays, so "bound 1" still comes
    // below.
    back.remove_all_listeners();
    back.add_listener([&] {
        lines.push_back("clearing");
        button("Canvas/Back").remove_all_listeners();
    });
    back.add_listener([&] { lines.push_back("after"); });
    tap({20, 100});
    tap({20, 100});
    // The first tap runs the binding, the clearing listener and then "after", although that was
    // just removed. The second tap finds the binding alone.
    EXPECT_EQ(lines, (std::vector<std::string>{"bound 1", "clearing", "after", "bound 1"}));
    EXPECT_EQ(back.listener_count(), 0u);
}

TEST_F(UiScene, DragGoesToThePressedElementsHandlers) {
    auto* drag = obj("Canvas/Stick").get_component<UiTestDrag>();
    press({600, 100}); // on the knob: the handler is on its parent
    // The first motion opens the drag: begin reports the press point (600,100), and a drag to
    // (610,105) follows it.
    move({610, 105});
    move({640, 120});
    // The release itself moves by (10,10) from (640,120), so one more drag comes before the end,
    // whose change is zero.
    release({650, 130});
    EXPECT_EQ(drag->seen, (std::vector<std::string>{"begin 600,100 d0,0 Stick", "drag 610,105 d10,5 Stick",
                                                    "drag 640,120 d30,15 Stick", "drag 650,130 d10,10 Stick",
                                                    "end 650,130 d0,0 Stick"}));
    EXPECT_EQ(drag->pointer_during_drag, (std::vector<vec2>{{610, 105}, {640, 120}, {650, 130}}));
    // A press that became a drag does not click the button on the same object.
    EXPECT_EQ(ui_lines(), (std::vector<std::string>{"drag Canvas/Stick to (650,130)"}));

    // Without motion it is a click, and no drag events come.
    drag->seen.clear();
    tap({600, 100});
    EXPECT_TRUE(drag->seen.empty());
    EXPECT_EQ(ui_lines().back(), "click Canvas/Stick");

    // A press that starts elsewhere never drags the stick, even over it.
    press({20, 100});
    // The press belongs to Back, so moving onto the stick does not hand the drag over.
    move({600, 100});
    release({600, 100});
    EXPECT_TRUE(drag->seen.empty());
}

TEST_F(UiScene, SyntheticDragStepsThePointerAndSurvivesAFailingHandler) {
    GameObject& stick = obj("Canvas/Stick");
    auto* drag = stick.get_component<UiTestDrag>();
    // A second handler on the same object shows that the failure of one does not keep the events
    // from the other.
    auto* second = stick.add_component<UiTestDrag>();
    drag->fail = true;
    // Parked far from the stick, so a begin at (600,100) must come from the stick's own place and
    // not from where the pointer was.
    e.input().set_pointer({5, 5});
    e.step(0.02f);

    // Two steps from (600,100) to (300,200) move by (-300,100) / 2 = (-150,50) each, so the drags
    // land on (450,150) and (300,200).
    ASSERT_TRUE(ui->drag_object(stick, {300, 200}, 2));
    EXPECT_EQ(second->seen, (std::vector<std::string>{"begin 600,100 d0,0 Stick", "drag 450,150 d-150,50 Stick",
                                                      "drag 300,200 d-150,50 Stick", "end 300,200 d0,0 Stick"}));
    EXPECT_EQ(drag->pointer_during_drag, (std::vector<vec2>{{450, 150}, {300, 200}}));
    EXPECT_EQ(second->pointer_during_drag, drag->pointer_during_drag);
    EXPECT_TRUE(e.log().contains("drag went wrong"));
    EXPECT_EQ(ui_lines(), (std::vector<std::string>{"drag Canvas/Stick to (300,200)"}));
    // The pointer is left where the drag ended, released as it was before.
    EXPECT_FALSE(e.input().pointer_held());
    EXPECT_EQ(e.input().pointer_position(), vec2(300, 200));
    // One more frame checks that nothing left over from the drag moves the pointer or counts as a
    // press.
    e.step(0.02f);
    EXPECT_EQ(e.input().pointer_position(), vec2(300, 200));
    EXPECT_FALSE(e.input().pointer_down());

    std::string why;
    EXPECT_FALSE(ui->drag_object(obj("Canvas/Back"), {0, 0}, 3, why));
    EXPECT_EQ(why, "'Canvas/Back' has no drag handler");
}

TEST_F(UiScene, ClickObjectGoesThroughHitTestingAndSaysWhyNot) {
    struct Case {
        const char* path;
        const char* why; // "" = clicks
    };
    button("Canvas/Locked").interactable = false;
    const Case cases[] = {
        {"Canvas/Back", ""},
        {"Popup/Cover", ""},
        {"Canvas/Under", "'Canvas/Under' is covered by 'Popup/Cover' at (400,400)"},
        {"Canvas/Front", ""},
        {"Canvas/Off", "'Canvas/Off' is inactive"},
        {"Canvas/Locked", "'Canvas/Locked' is not interactable"},
        {"Canvas/Plain", "'Canvas/Plain' has no Button"},
        {"Canvas/Bare", "'Canvas/Bare' has no RectTransform"},
        {"Loose", "'Loose' is not under an active Canvas"},
    };
    for (const Case& c : cases) {
        std::string why;
        const bool clicked = ui->click_object(obj(c.path), why);
        // An empty expected reason stands for a click, so one field gives both the result and the
        // text. The reason starts empty in each round and must stay so on success.
        EXPECT_EQ(clicked, *c.why == '\0') << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
    // Three rows click but only two lines come, since Front has no onClick.
    EXPECT_EQ(lines, (std::vector<std::string>{"bound 1", "bound 9"}));

    // Covered by a blocker over its centre; free again when the blocker goes.
    GameObject& cover = e.create_object("Sheet", &obj("Canvas"));
    auto* rect = cover.add_component<RectTransform>();
    cover.add_component<Image>();
    // Lies over the centre of Back, where click_object aims. The sheet was added to Canvas last,
    // so it is on top.
    rect->set_screen_position({100, 100, 0});
    std::string why;
    EXPECT_FALSE(ui->click_object(obj("Canvas/Back"), why));
    EXPECT_EQ(why, "'Canvas/Back' is covered by 'Canvas/Sheet' at (100,100)");
    cover.get_component<Image>()->raycastTarget = false;
    EXPECT_TRUE(ui->click_object(obj("Canvas/Back"), why));

    button("Canvas/Back").set_enabled(false);
    EXPECT_FALSE(ui->click_object(obj("Canvas/Back"), why));
    EXPECT_EQ(why, "'Canvas/Back': its Button is disabled");
    obj("Canvas").get_component<Canvas>()->set_enabled(false);
    // Enabled again, so that the disabled Canvas is the one reason left.
    button("Canvas/Back").set_enabled(true);
    EXPECT_FALSE(ui->click_object(obj("Canvas/Back"), why));
    EXPECT_EQ(why, "'Canvas/Back' is not under an active Canvas");
}

TEST_F(UiScene, RectsFollowTheHierarchyAndScale) {
    auto* knob = obj("Canvas/Stick/Knob").get_component<RectTransform>();
    EXPECT_EQ(knob->screen_position(), vec3(600, 100, 0));
    knob->set_anchored_position({10, -20});
    EXPECT_EQ(knob->screen_position(), vec3(610, 80, 0));
    knob->set_screen_position({300, 200, 0});
    // The anchored position is the offset from the parent: (300,200) - (600,100) = (-300,100).
    EXPECT_EQ(knob->anchored_position(), vec2(-300, 100));
    EXPECT_EQ(obj("Canvas/Stick/Knob").position(), vec3(300, 200, 0));

    // Moving the parent carries the child; the parent's scale scales both.
    auto* stick = obj("Canvas/Stick").get_component<RectTransform>();
    stick->set_screen_position({700, 100, 0});
    // The offset is kept: (700,100) + (-300,100) = (400,200).
    EXPECT_EQ(knob->screen_position(), vec3(400, 200, 0));
    obj("Canvas/Stick").set_local_scale({2, 2, 1});
    const ScreenRect r = stick->screen_rect();
    // The centre stays at (700,100) while the sides double to 200, so the low corner is (700 -
    // 100, 100 - 100) = (600,0).
    EXPECT_EQ(r.min, vec2(600, 0));
    EXPECT_EQ(r.size, vec2(200, 200));
    stick->pivotX = 0.f;
    stick->pivotY = 1.f;
    // With this pivot the position marks the top left corner, so x starts at 700 and y at 100 -
    // 200 = -100.
    EXPECT_EQ(stick->screen_rect().min, vec2(700, -100));
}

// The mouse as the window feeds it: the left button is both the pointer and
// the "Fire1" key.
TEST_F(UiScene, AClickOnAPanelNeverFiresAndACapturedCursorPressesNothing) {
    Input& in = e.input();
    // Sets the state without stepping, so a press and a release can fall into one frame.
    auto mouse = [&](vec2 p, bool down) {
        in.set_pointer(p);
        in.set_key(KeyCode::Mouse0, down);
        in.set_pointer_held(down);
    };
    // The first point is on Back, clear of Front and the blocker; the second is over no element.
    const vec2 back{20, 100}, empty{1100, 600};

    mouse(back, true);
    e.step(0.02f);
    EXPECT_FALSE(in.button(InputButton::Fire1) || in.button_down(InputButton::Fire1)) << "the panel took it";
    // A second held frame, since hiding the press only in the frame it began would let Fire1
    // through here.
    e.step(0.02f);
    EXPECT_FALSE(in.button(InputButton::Fire1)) << "still held, still the panel's";
    mouse(back, false);
    e.step(0.02f);
    EXPECT_EQ(lines, std::vector<std::string>{"bound 1"});

    mouse(back, true); // quicker than a frame
    mouse(back, false);
    e.step(0.02f);
    EXPECT_FALSE(in.button_down(InputButton::Fire1));
    // The click is counted after a second step, which leaves the release a frame of its own.
    e.step(0.02f);
    EXPECT_EQ(lines.size(), 2u);

    mouse(empty, true);
    e.step(0.02f);
    EXPECT_TRUE(in.button_down(InputButton::Fire1)) << "a click on no panel is the game's";
    mouse(empty, false);
    e.step(0.02f);

    // Held by the game (looking round): the pointer reaches no button.
    in.set_cursor_locked(true);
    EXPECT_TRUE(e.cursor_captured());
    mouse(back, true);
    e.step(0.02f);
    // The same point on Back that kept Fire1 from the game before now lets it through, and the
    // click count stays at two.
    EXPECT_TRUE(in.button_down(InputButton::Fire1));
    mouse(back, false);
    e.step(0.02f);
    EXPECT_EQ(lines.size(), 2u);
    // A paused game frees the pointer for its panels.
    e.time().set_time_scale(0.f);
    // The lock is still set; a time scale of zero is enough to end the capture.
    EXPECT_FALSE(e.cursor_captured());
    tap(back);
    EXPECT_EQ(lines.size(), 3u);
}

} // namespace ui_test

/*
 * Checks how stored preferences become player settings and how changed settings are written back.
 * One test calls read_player_settings directly on an in-memory store and looks at the values it
 * returns and the problem lines it adds. The fixture tests go through a whole engine, where
 * loading a scene is what reads the store, so preferences are written first and the scene loaded
 * after. A change made through PlayerSettings is then looked for in the object itself, in the
 * preference store and in the input system.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "platform/engine/engine.h"
#include "platform/input/player_settings.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

using Stored = std::variant<int, float, std::string>;

// The alternative held by the variant picks the setter, so a case fixes the stored type as well as
// the value: 2 goes in as an int and 2.5f as a float. The wrong-type cases depend on that.
void store(PreferenceStore& p, const std::string& key, const Stored& v) {
    if (auto* i = std::get_if<int>(&v)) p.set_int(key, *i);
    else if (auto* f = std::get_if<float>(&v)) p.set_float(key, *f);
    else p.set_string(key, std::get<std::string>(v));
}

// One stored value each: whether it is used, or is a bad one (one problem
// line mentioning `mention`, and every setting at its default).
TEST(PlayerSettings, StoredValuesAreUsedOrFallBackToTheirDefault) {
    // A good value must also differ from its default, because the loop below takes "still equal to
    // the defaults" as a sign that the value was not used.
    struct Case {
        const char* key;
        Stored value;
        const char* mention; // null: a good value
    } cases[] = {
        {"LookSensMouse", 2.5f, nullptr},
        {"LookSensMouse", 0.1f, nullptr},
        {"LookSensMouse", 5.01f, "outside 0.1 to 5"},
        {"LookSensMouse", 2, "a whole number, not a decimal number"}, // not the type we write
        {"LookSensTouch", std::string("fast"), "LookSensTouch"},
        {"LookSensGamepad", -1.f, "LookSensGamepad"},
        {"FieldOfView", 100.f, nullptr},
        {"FieldOfView", 49.f, "FieldOfView"},
        {"ControlOpacity", 0.f, "ControlOpacity"},
        {"ControlSize", 1.5f, nullptr},
        {"LookInvertY", 1, nullptr},
        {"LookInvertY", 2, "not 0 or 1"},
        {"LookInvertY", 1.f, "LookInvertY"},
        {"KeyBindJump", std::string("j"), nullptr},
        {"KeyBindJump", std::string("LEFT SHIFT"), "Jump and Run are both on LEFT SHIFT"},
        {"KeyBindJump", std::string("escape"), "not a key that can be bound"},
        {"KeyBindJump", std::string("no such key"), "KeyBindJump"},
        {"KeyBindJump", 106, "not a key name"},
        {"PadBindJump", std::string("left shoulder"), "Jump and Pick up weapon are both on LEFT SHOULDER"},
        {"PadBindJump", std::string("start"), "PadBindJump"},
    };
    Log log;
    log.set_echo(false);
    for (const Case& c : cases) {
        // A new store for each case, so that one case's value cannot add a problem or a setting to
        // the next.
        PreferenceStore p(":memory:", log);
        store(p, c.key, c.value);
        std::vector<std::string> problems;
        const PlayerSettingsValues v = read_player_settings(p, problems);
        // c refers into the array, so the pointer difference is the row number; the key alone
        // would not tell apart the rows that share it.
        const std::string what = std::string(c.key) + ", case " + std::to_string(&c - cases);
        if (c.mention) {
            // This has to be an ASSERT, since the next line reads problems[0].
            ASSERT_EQ(problems.size(), 1u) << what;
            EXPECT_NE(problems[0].find(c.mention), std::string::npos) << problems[0];
            EXPECT_EQ(v, PlayerSettingsValues{}) << what;
        } else {
            EXPECT_TRUE(problems.empty()) << what;
            // No problem line is not enough, as a key that was never looked at would also give
            // none; the values must have changed.
            EXPECT_FALSE(v == PlayerSettingsValues{}) << what;
        }
    }

    // The good ones land where they should.
    PreferenceStore p(":memory:", log);
    p.set_float("LookSensMouse", 2.5f);
    p.set_int("LookInvertY", 1);
    p.set_string("KeyBindJump", "j");
    p.set_string("KeyBindForward", "space"); // a consistent swap is fine
    // Left shoulder is Pick up weapon's default, as the clash case above shows, so Jump can have
    // it only because Pick up weapon moves in the same store.
    p.set_string("PadBindJump", "left shoulder");
    p.set_string("PadBindPickUp", "a");
    std::vector<std::string> problems;
    const PlayerSettingsValues v = read_player_settings(p, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_FLOAT_EQ(v.get(FloatSetting::LookMouse), 2.5f);
    EXPECT_TRUE(v.invert_y);
    EXPECT_EQ(v.bindings.key(Action::Jump), KeyCode::J);
    EXPECT_EQ(v.bindings.key(Action::MoveForward), KeyCode::Space);
    EXPECT_EQ(v.bindings.pad(Action::Jump), PadButton::LeftShoulder);
}

// s refers to an object reached through e, so e has to be declared first: members are initialised
// in the order of their declaration.
struct SettingsEngine : ::testing::Test {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    PlayerSettings& s = player_settings(e);
    std::size_t lines_with(std::string_view text) {
        return std::count_if(e.log().lines().begin(), e.log().lines().end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

TEST_F(SettingsEngine, ReadAtEachSceneStartWithABadValueLoggedOnce) {
    e.prefs().set_float("LookSensGamepad", 0.5f);
    e.prefs().set_float("FieldOfView", 300.f);
    // The second load meets the same bad value again, which is what gives "logged once" something
    // to prove.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": []})", "empty"));
    EXPECT_FLOAT_EQ(e.input().look().pad, 0.5f);
    EXPECT_FLOAT_EQ(s.get(FloatSetting::FieldOfView), 65.f);
    EXPECT_EQ(lines_with("\"FieldOfView\" holds 300"), 1u);
    EXPECT_FLOAT_EQ(e.prefs().get_float("FieldOfView"), 300.f) << "the stored value is left as it was";
}

TEST_F(SettingsEngine, SettersStepWithinTheRangeWriteTheStoreAndApplyAtOnce) {
    const unsigned before = s.revision();
    for (int i = 0; i < 10; ++i) s.step(FloatSetting::LookMouse, 1.f);
    EXPECT_FLOAT_EQ(s.get(FloatSetting::LookMouse), 2.f) << "ten steps of 0.1 from 1, with no drift";
    EXPECT_FLOAT_EQ(e.prefs().get_float("LookSensMouse"), 2.f);
    EXPECT_FLOAT_EQ(e.input().look().mouse, 2.f);
    EXPECT_GT(s.revision(), before);
    s.step(FloatSetting::ControlOpacity, 5.f);
    EXPECT_FLOAT_EQ(s.get(FloatSetting::ControlOpacity), 1.f) << "kept at the top of its range";
    // 51 is above the lowest accepted value and still comes back as 50, so set() may move a value
    // to a nearby permitted one and callers should read it back.
    s.set(FloatSetting::FieldOfView, 51.f);
    EXPECT_FLOAT_EQ(s.get(FloatSetting::FieldOfView), 50.f);

    s.set_invert_y(true);
    EXPECT_EQ(e.prefs().get_int("LookInvertY"), 1);
    EXPECT_TRUE(e.input().look().invert_y);

    // A swap writes both actions' keys; the defaults delete them all.
    s.bind_key(Action::Jump, KeyCode::W);
    // Jump takes W from Forward, and Forward gets the Space that Jump gives up, so no key serves
    // two actions.
    EXPECT_EQ(e.prefs().get_string("KeyBindJump"), "w");
    EXPECT_EQ(e.prefs().get_string("KeyBindForward"), "space");
    EXPECT_EQ(e.input().bindings().key(Action::Jump), KeyCode::W);
    s.bind_pad(Action::Fire, PadButton::RightShoulder);
    EXPECT_EQ(e.prefs().get_string("PadBindFire"), "right shoulder");
    EXPECT_EQ(e.prefs().get_string("PadBindGrenade"), "right trigger");
    s.default_bindings();
    // A default binding is stored as no key at all, not as the name of the default key.
    EXPECT_FALSE(e.prefs().has_key("KeyBindJump"));
    EXPECT_FALSE(e.prefs().has_key("PadBindGrenade"));
    EXPECT_EQ(e.input().bindings(), KeyBindings{});

    // What was written reads back the same on the next start.
    std::vector<std::string> problems;
    EXPECT_EQ(read_player_settings(e.prefs(), problems), s.values());
    EXPECT_TRUE(problems.empty());
}

} // namespace
} // namespace engine

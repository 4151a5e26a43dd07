/*
 * Checks that keyframed clips in JSON are parsed, sampled and then played on scene objects by an
 * Animator. The first two tests call the parser directly, with no engine. The rest share a fixture
 * that writes clip files to a temporary assets folder, starts an engine on it and loads a scene
 * whose state table refers to those clips. Tests then set parameters, advance fixed steps and
 * compare the arm with its scene pose, so the numbers in the clips, the scene text and the fixture
 * constants must be changed together.
 */
#include "platform/animation/pose_clip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The dot product of two unit quaternions is the cosine of half the angle between them, hence the
// doubling: 0.7071 gives 45, so 90 degrees. The absolute value is needed because q and -q are the
// same rotation, and the cap at 1 keeps rounding from handing acos a value that yields NaN. The
// result has no sign.
float angle_between(quat a, quat b) {
    return glm::degrees(2.f * std::acos(std::min(1.f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))))));
}

TEST(PoseClip, SamplesBetweenKeysAndHoldsTheEnds) {
    std::string error;
    auto clip = parse_pose_clip(R"({"length": 2, "loop": false, "bones": {"Arm": {
        "rotate": [[0.5, 0, 0, 0], [1.5, 90, 0, 0]], "move": [[0, 0, 0, 0], [2, 0, -1, 0]]}}})",
                                "clip", error);
    ASSERT_TRUE(clip) << error;
    const PoseTrack& t = clip->tracks.at(0);
    EXPECT_EQ(t.bone, "Arm");
    struct Case {
        float seconds, pitch, y;
    };
    // Pitch runs from 0 at 0.5 s to 90 at 1.5 s, so 1 s gives 45. The move has its own keys, 0 to
    // -1 over 2 s, so at 0.5 s it is already at -0.25 while the rotation has yet to start.
    const Case cases[] = {{0.f, 0.f, 0.f}, {0.5f, 0.f, -0.25f}, {1.f, 45.f, -0.5f}, {1.5f, 90.f, -0.75f},
                          {3.f, 90.f, -1.f}}; // before the first key and after the last, the end keys hold
    for (const Case& c : cases) {
        EXPECT_NEAR(angle_between(t.rotation_at(c.seconds), quat_from_euler({c.pitch, 0.f, 0.f})), 0.f, 0.05f)
            << c.seconds;
        EXPECT_NEAR(t.move_at(c.seconds).y, c.y, 1e-5f) << c.seconds;
    }
    // A clip that does not loop stays on its last pose; one that loops wraps.
    EXPECT_FLOAT_EQ(clip->seconds_at(0.5f), 1.f);
    // The argument counts play-throughs, not seconds: 3 would be 6 s of this 2 s clip and is held
    // at 2.
    EXPECT_FLOAT_EQ(clip->seconds_at(3.f), 2.f);
    // A copy, so the loop flag changes without touching the parsed clip.
    PoseClip looping = *clip;
    looping.loop = true;
    // The whole play-through is dropped and the remaining 0.25 of 2 s gives 0.5 s.
    EXPECT_FLOAT_EQ(looping.seconds_at(1.25f), 0.5f);
    EXPECT_FLOAT_EQ(looping.seconds_at(-1.f), 0.f);
}

// Each text holds one fault. The parser must return null and fill in a message that starts with
// the given file name and leads to the faulty key by a path with zero-based indexes: move/1 is the
// second key, whose time 0 comes after 1.
TEST(PoseClip, BrokenFilesAreOneLineNamingTheKey) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"[1, 2]", "expects a JSON object"},
        {R"({"length": 0})", "/length: expects seconds above 0"},
        {R"({"loop": 1})", "/loop: expects true or false"},
        {R"({"bones": []})", "/bones: expects an object"},
        {R"({"bones": {"Arm": {"turn": [[0, 0, 0, 0]]}}})", "/bones/Arm: unknown key 'turn'"},
        {R"({"bones": {"Arm": {"rotate": [[0, 0, 0]]}}})", "/bones/Arm/rotate/0: expects [seconds, x, y, z]"},
        {R"({"bones": {"Arm": {"move": [[1, 0, 0, 0], [0, 0, 0, 0]]}}})", "/bones/Arm/move/1: keys go in rising time"},
        {R"({"bones": {"Arm": {"move": []}}})", "/bones/Arm/move: expects a list"},
        {R"({"speed": 2})", "unknown key 'speed'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(parse_pose_clip(c.text, "walk.json", error), nullptr) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(error.rfind("walk.json", 0), 0u) << error;
    }
}

// An animator posing an arm through clip files of its own assets folder.
struct PosedAnimator : ::testing::Test {
    // The process id keeps test processes that run at the same time out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("fps_pose_clips_" + std::to_string(::getpid()));
    // The engine owns the scene; the two raw pointers below lead into it and are good only until
    // TearDown resets it.
    std::unique_ptr<Engine> e;
    Animator* anim = nullptr;
    GameObject* arm = nullptr;
    // This and arm_place repeat the Arm's rotation and position in the scene text of SetUp; the
    // expected poses are measured from them.
    const quat arm_scene = quat_from_euler({0.f, 0.f, 10.f});
    const vec3 arm_place{0.3f, 1.4f, 0.f};

    void write(const std::string& name, const std::string& text) {
        // An output file stream does not create missing folders, so this has to come first.
        fs::create_directories(root / "animations");
        std::ofstream(root / "animations" / (name + ".json")) << text;
    }

    void SetUp() override {
        write("t_swing", R"({"length": 1, "bones": {"Arm": {"rotate": [[0, 0, 0, 0], [0.5, -90, 0, 0], [1, 0, 0, 0]]}}})");
        write("t_fall", R"({"length": 0.5, "loop": false, "bones": {"Arm": {
            "rotate": [[0, 0, 0, 0], [0.5, 90, 0, 0]], "move": [[0, 0, 0, 0], [0.5, 0, -1, 0]]}}})");
        // The hand's single key acts as a constant offset. Tail matches no object in the scene, on
        // purpose, to bring up the missing part error.
        write("t_flinch", R"({"length": 0.4, "loop": false, "bones": {"Arm/Hand": {"move": [[0, 0, 0, 0.2]]},
            "Tail": {"move": [[0, 0, 1, 0]]}}})");
        e = std::make_unique<Engine>(EngineConfig{.prefs_path = ":memory:", .seed = 1, .assets_root = root,
                                                  .log_echo = false});
        // Order matters here: Fall stands above Flinch, which stands above Swing. Rest has no
        // condition and is the default, and Gone can never be entered because its condition
        // contradicts itself; it is there for its missing clip.
        const std::string scene = R"json({"name": "t", "objects": [{"name": "Fig", "components": [
            {"type": "Animator", "parameters": ["down: bool", "flinch: trigger"],
             "states": ["Rest(clip = t_swing)", "Fall(clip = t_fall, blend = 0.2): down",
                        "Flinch(clip = t_flinch, hold = 1, blend = 0): flinch", "Swing(clip = t_swing, blend = 0): !down",
                        "Gone(clip = t_nothing): down && !down"]}],
            "children": [{"name": "Arm", "position": [0.3, 1.4, 0], "rotation": [0, 0, 10],
                          "children": [{"name": "Hand", "position": [0, -0.3, 0]}]}]}]})json";
        std::string error;
        ASSERT_TRUE(e->scenes().load_text_now(scene, "test", &error)) << error;
        anim = e->find("Fig")->get_component<Animator>();
        arm = e->find("Fig/Arm");
        ASSERT_TRUE(anim && arm);
    }
    void TearDown() override {
        // The engine goes before the folder it was given as its assets root.
        e.reset();
        fs::remove_all(root);
    }

    void run(float seconds) {
        // The small margin absorbs rounding in the summed time, so that 0.1 s makes five steps and
        // not a sixth.
        for (float t = 0.f; t < seconds - 1e-4f; t += 0.02f) e->step(0.02f);
    }
    // The arm's turn from its scene pose.
    quat arm_turn() const { return glm::inverse(arm_scene) * arm->local_rotation(); }
    const std::string& state() const { return anim->current_state_info().name; }
};

TEST_F(PosedAnimator, ClipsTurnPartsFromTheirScenePose) {
    EXPECT_EQ(anim->posed_part_count(), 2u); // Arm and Arm/Hand; the missing Tail is not posed
    run(0.26f);                              // the first pass enters, then a quarter of the swing
    // State 0 is Rest, while the running state is Swing; both name t_swing, so its keys serve for
    // the comparison.
    const PoseClip* swing = anim->state_clip(0);
    ASSERT_TRUE(swing);
    const float at = swing->seconds_at(anim->current_state_info().normalized_time);
    EXPECT_NEAR(at, 0.25f, 0.03f);
    EXPECT_NEAR(angle_between(arm_turn(), swing->tracks[0].rotation_at(at)), 0.f, 0.1f);
    // A quarter second is halfway to the -90 key, and the angle is unsigned, so 45. The swing
    // turns 180 degrees a second, so the 0.03 s allowed above is worth 5.4 degrees, which the
    // tolerance of 6 covers.
    EXPECT_NEAR(angle_between(arm_turn(), quat_identity), 45.f, 6.f);
    EXPECT_NEAR(glm::length(arm->local_position() - arm_place), 0.f, 1e-5f);

    // Blended in over 0.2 s, then the clip's last pose held, moves included.
    anim->set_bool("down", true);
    run(0.1f);
    EXPECT_EQ(state(), "Fall");
    // After 0.1 s both the 0.2 s blend and the 0.5 s clip are still under way, so the arm must be
    // well short of 90 degrees.
    const float part_way = angle_between(arm_turn(), quat_from_euler({90.f, 0.f, 0.f}));
    EXPECT_GT(part_way, 20.f);
    run(1.f);
    EXPECT_NEAR(angle_between(arm_turn(), quat_from_euler({90.f, 0.f, 0.f})), 0.f, 0.1f);
    EXPECT_NEAR(glm::length(arm->local_position() - (arm_place + vec3{0.f, -1.f, 0.f})), 0.f, 1e-4f);

    // Game time standing still stands the pose still.
    e->time().set_time_scale(0.f);
    // The parameter changes while time is stopped, yet the state must not follow it until time
    // runs again.
    anim->set_bool("down", false);
    run(0.5f);
    EXPECT_EQ(state(), "Fall");
    EXPECT_NEAR(glm::length(arm->local_position() - (arm_place + vec3{0.f, -1.f, 0.f})), 0.f, 1e-4f);
    e->time().set_time_scale(1.f);

    // Switched off and on again (a pooled figure), or rebuilt: every part is back at its scene pose.
    anim->set_enabled(false);
    // No step is run before the checks, so the scene pose must be restored by these calls
    // themselves, not by a later frame.
    anim->set_enabled(true);
    EXPECT_NEAR(angle_between(arm->local_rotation(), arm_scene), 0.f, 0.01f);
    EXPECT_NEAR(glm::length(arm->local_position() - arm_place), 0.f, 1e-5f);
    anim->set_bool("down", true);
    run(1.f);
    EXPECT_EQ(state(), "Fall");
    anim->rebuild();
    EXPECT_NEAR(angle_between(arm->local_rotation(), arm_scene), 0.f, 0.01f);
    EXPECT_NEAR(glm::length(arm->local_position() - arm_place), 0.f, 1e-5f);
}

TEST_F(PosedAnimator, AHeldStatePlaysOutUnlessAStateAboveItTakesOver) {
    run(0.1f);
    EXPECT_EQ(state(), "Swing");
    anim->set_trigger("flinch");
    // Two steps: enough to enter Flinch. Its blend of 0 means the hand's full 0.2 offset shows at
    // once.
    run(0.04f);
    EXPECT_EQ(state(), "Flinch");
    EXPECT_NEAR(e->find("Fig/Arm/Hand")->local_position().z, 0.2f, 1e-5f);
    // Swing's condition holds all along, but the flinch plays its 0.4 s through.
    run(0.3f);
    EXPECT_EQ(state(), "Flinch");
    // About 0.34 s had passed since the trigger; this brings it to 0.46 s, beyond the one 0.4 s
    // play-through that hold = 1 asks for.
    run(0.12f);
    EXPECT_EQ(state(), "Swing");
    // A part the new state's clip leaves out goes back to its scene pose.
    EXPECT_NEAR(e->find("Fig/Arm/Hand")->local_position().z, 0.f, 1e-5f);

    // Fall is above Flinch: it cuts a flinch short.
    anim->set_trigger("flinch");
    run(0.04f);
    EXPECT_EQ(state(), "Flinch");
    anim->set_bool("down", true);
    // A single step is enough, far less than the flinch has left to play.
    run(0.02f);
    EXPECT_EQ(state(), "Fall");
}

TEST_F(PosedAnimator, AMissingClipOrPartIsOneErrorAndTheRestPlays) {
    const auto& errors = anim->table_errors();
    // Counts matching lines instead of just finding one, so an error reported twice fails the
    // test.
    auto has = [&](const std::string& text) {
        return std::count_if(errors.begin(), errors.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(has("state 'Gone': no animation named 't_nothing'"), 1);
    EXPECT_EQ(has("clip 't_flinch': no part 'Tail' below this object"), 1);
    EXPECT_EQ(errors.size(), 2u);
    run(0.26f);
    EXPECT_GT(angle_between(arm_turn(), quat_identity), 30.f);
}

} // namespace
} // namespace engine

// Small hostile files for the scene loader, the template loader and the
// scenario parser: each is one clear error naming the file and the place,
// never a crash, a hang or an exception out of the reader.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/engine/engine.h"
#include "platform/core/game_object.h"
#include "platform/scenario/scenario.h"
#include "platform/scene/json_text.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"

namespace engine {
namespace {

// Balanced by construction: nested(2) gives "[[]]", so when such text is refused the cause is its
// depth and not its syntax. depth must not be negative, because the cast would turn it into an
// enormous count.
std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

// A children chain `depth` objects deep.
std::string deep_children(int depth) {
    // Each pass opens an object and its children array, and the second loop closes them in pairs,
    // so one step of depth costs two levels of JSON. deep_children(1) is {"objects": [{"name":
    // "n", "children": [{"name": "leaf"}]}]}.
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
    s += R"({"name": "leaf"})";
    for (int i = 0; i < depth; ++i) s += "]}";
    return R"({"objects": [)" + s + "]}";
}

// text is a std::string because some entries are built at run time; the other two members point at
// literals. says is matched as a substring, so it need hold just the part of the message that
// matters.
struct BadText {
    const char* what;
    std::string text;
    const char* says; // in the one error line
};

const BadText bad_texts[] = {
    {"deep arrays", R"({"objects": )" + nested(50000) + "}", "/objects/0/0"},
    {"deep object tree", deep_children(11000), "nested deeper than 128 levels"},
    {"1e999", R"({"objects": [{"name": "Box", "position": [0, 1e999, 0]}]})", "/objects/0/position/1: number out of range"},
    {"duplicate key", R"({"objects": [{"name": "A", "tag": "x", "tag": "y"}]})", "/objects/0/tag: key 'tag' appears twice"},
    {"duplicate at top", R"({"objects": [], "objects": []})", "key 'objects' appears twice"},
};

TEST(BadFiles, SceneAndTemplateReadersGiveOneClearLine) {
    for (const BadText& c : bad_texts) {
        SCOPED_TRACE(c.what);
        // A new engine for each entry keeps a scene or log line from one case out of the next.
        Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        EXPECT_FALSE(e.scenes().load_text_now(c.text, "bad.json", &error));
        // The limit covers the scene load alone, since the template is read afterwards. It catches
        // a reader whose time grows badly with 50000 brackets even if it does end with the right
        // error.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;

        // The same text goes through the template reader under another file name. Here the failure
        // and the file name are checked; c.says is compared with the scene error alone.
        const LoadResult t = load_template_json(e, c.text, "bad_template.json");
        EXPECT_FALSE(t.ok);
        EXPECT_NE(t.error.find("bad_template.json"), std::string::npos) << t.error;
    }
}

TEST(BadFiles, ScenarioParserGivesOneClearLine) {
    // Scenarios have "steps" at the root, so they need their own texts. The repeated key comes
    // with a different value each time, so quietly keeping either one would change what runs.
    const BadText cases[] = {
        {"deep arrays", R"({"steps": )" + nested(50000) + "}", "nested deeper than 128 levels"},
        {"1e999", R"({"steps": [{"frames": 1e999}]})", "/steps/0/frames: number out of range"},
        {"duplicate key", R"({"steps": [{"frames": 1}], "steps": []})", "key 'steps' appears twice"},
    };
    for (const BadText& c : cases) {
        SCOPED_TRACE(c.what);
        const ScenarioParse p = parse_scenario(c.text, "bad_scenario.json", ".");
        EXPECT_FALSE(p.ok);
        EXPECT_NE(p.error.find("bad_scenario.json"), std::string::npos) << p.error;
        EXPECT_NE(p.error.find(c.says), std::string::npos) << p.error;
    }
}

TEST(BadFiles, TheDepthLimitLeavesRealFilesAlone) {
    nlohmann::json out;
    std::string error;
    // The limit is inclusive: exactly max_json_depth brackets parse, and one more is refused. Keep
    // both lines together, as they pin the boundary from each side.
    EXPECT_TRUE(parse_json_text(nested(max_json_depth), "ok.json", out, error)) << error;
    EXPECT_FALSE(parse_json_text(nested(max_json_depth + 1), "deep.json", out, error));
    // The same key in two objects is fine.
    EXPECT_TRUE(parse_json_text(R"([{"a": 1}, {"a": 2, "b": {"a": 3}}])", "ok.json", out, error)) << error;
}

TEST(BadFiles, ClickChainsThatComeBackAreCutWithOneLine) {
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    // Two shapes of loop: Self clicks itself, while A clicks B and B clicks A again, so the return
    // is found one object later.
    const std::string scene = R"({"objects": [
        {"name": "Self", "components": [{"type": "Button",
            "onClick": [{"target": "Self", "component": "Button", "operation": "click"}]}]},
        {"name": "A", "components": [{"type": "Button",
            "onClick": [{"target": "B", "component": "Button", "operation": "click"}]}]},
        {"name": "B", "components": [{"type": "Button",
            "onClick": [{"target": "A", "component": "Button", "operation": "click"}]}]}
    ]})";
    std::string error;
    ASSERT_TRUE(e.scenes().load_text_now(scene, "clicks.json", &error)) << error;
    e.step(1.f / 60.f);
    for (const char* name : {"Self", "A"}) {
        SCOPED_TRACE(name);
        // Without this the second pass would also count the line logged for Self, and the size
        // check below would fail.
        e.log().clear();
        Button* b = e.find(name)->get_component<Button>();
        ASSERT_NE(b, nullptr);
        // The outer click still reports success; what gets cut is the click that returns to a
        // button already in the chain.
        EXPECT_TRUE(b->click());
        ASSERT_EQ(e.log().lines().size(), 1u);
        EXPECT_NE(e.log().lines()[0].find("came back"), std::string::npos) << e.log().lines()[0];
    }
}

TEST(BadFiles, ABindingToAGoneTargetSaysSo) {
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    const std::string scene = R"({"objects": [
        {"name": "Play", "components": [{"type": "Button",
            "onClick": [{"target": "Gone", "component": "Button", "operation": "click"}]}]},
        {"name": "Gone", "components": [{"type": "Button"}]}
    ]})";
    std::string error;
    ASSERT_TRUE(e.scenes().load_text_now(scene, "gone.json", &error)) << error;
    // The binding has to resolve while the scene loads, so Gone must exist then and be destroyed
    // afterwards. Leaving it out of the JSON would make the load fail instead.
    e.destroy(*e.find("Gone"));
    e.step(1.f / 60.f);
    e.log().clear();
    EXPECT_TRUE(e.find("Play")->get_component<Button>()->click());
    ASSERT_EQ(e.log().lines().size(), 1u);
    EXPECT_NE(e.log().lines()[0].find("'Gone' is gone"), std::string::npos) << e.log().lines()[0];
}

TEST(BadFiles, FailedLoadsDuringPlayAreCountedButAnEmptyNameIsNot) {
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    e.scenes().load_scene("");
    e.step(1.f / 60.f);
    // load_scene leaves a request that is handled at the end of a frame, so the count means
    // something only after the step.
    EXPECT_EQ(e.scenes().failed_loads(), 0);
    e.scenes().load_scene("NoSuchScene");
    e.step(1.f / 60.f);
    EXPECT_EQ(e.scenes().failed_loads(), 1);
}

} // namespace
} // namespace engine

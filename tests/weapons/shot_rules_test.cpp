/*
 * Checks what shot::resolve_hit does for a surface tag, a damage value and a target, with no
 * engine running. A Recorder plays the target: its flags say which parts the hit object has,
 * effects and reactions are logged as strings, and prop damage shows in its health. The tests then
 * compare the log, the health and the returned Outcome. A table covers the tags, and two more
 * tests cover the breaking point of a wooden prop and targets that lack a needed part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "weapons/shot_rules.h"

namespace {

// Records every call the table makes, in order.
struct Recorder final : shot::Target {
    bool part = false, can = false, body = false, prop = false;
    int health = 0;
    std::vector<std::string> calls;

    void impact(shot::Impact k, engine::vec3 p, engine::vec3 f) override {
        // Indexed by the numeric value of the enum, so the strings must stay in the order of
        // shot::Impact.
        static const char* names[] = {"stone", "dirt", "wood", "metall", "blood"};
        calls.push_back(fmt::format("{} at {} facing {},{},{}", names[static_cast<int>(k)], p.z, f.x, f.y, f.z));
    }
    bool has_body_part() const override { return part; }
    void damage_body_part(int d) override { calls.push_back(fmt::format("take_dmg {}", d)); }
    bool has_petrol_can() const override { return can; }
    void ignite_petrol_can() override { calls.push_back("explosion_on"); }
    bool has_rigidbody() const override { return body; }
    void push(float f, engine::vec3 c, float r) override { calls.push_back(fmt::format("push {} at {} r {}", f, c.z, r)); }
    bool has_wood_prop() const override { return prop; }
    // Returns the health left after the hit and logs nothing, so tests read health to see this
    // damage.
    int damage_wood_prop(int d) override { return health -= d; }
    void break_wood_prop() override { calls.push_back("Destroyy"); }
};

const engine::vec3 origin{0.f, 0.f, 0.f};
const engine::vec3 point{0.f, 0.f, 4.f}; // effects face back: (0, 0, -4)

TEST(ShotRules, EachSurfaceTagGetsItsEffectAndReaction) {
    struct Case {
        const char* tag;
        int dmg;
        bool part, can, body, prop;
        std::vector<std::string> calls;
    };
    // Pushes on metall drop the fraction of a tenth of the damage: 25 gives 2, and 9 gives 0 but
    // is still logged. A wooden prop is pushed with the full 25. Tags without a rule log nothing
    // and still count as done.
    const Case cases[] = {
        {"body", 30, true, false, false, false, {"take_dmg 30", "blood at 4 facing 0,0,-4"}},
        {"petrol", 30, false, true, false, false, {"metall at 4 facing 0,0,-4", "explosion_on"}},
        {"metall", 25, false, false, true, false, {"metall at 4 facing 0,0,-4", "push 2 at 4 r 10"}},
        {"metall", 9, false, false, true, false, {"metall at 4 facing 0,0,-4", "push 0 at 4 r 10"}},
        {"metall", 25, false, false, false, false, {"metall at 4 facing 0,0,-4"}},
        {"stone", 25, false, false, true, false, {"stone at 4 facing 0,0,-4"}},
        {"Untagged", 25, false, false, false, false, {"stone at 4 facing 0,0,-4"}},
        {"dirt", 25, false, false, false, false, {"dirt at 4 facing 0,0,-4"}},
        {"wood", 25, false, false, true, false, {"wood at 4 facing 0,0,-4"}},
        {"wood", 25, false, false, true, true, {"wood at 4 facing 0,0,-4", "push 25 at 4 r 10"}},
        {"glass", 25, false, true, true, true, {}},
        {"Player", 25, true, false, true, false, {}},
        {"fireball", 25, false, false, false, false, {}},
        {"Body", 25, true, false, false, false, {}}, // tags match exactly
    };
    for (const Case& c : cases) {
        Recorder r;
        // Health 100 keeps the prop whole in the wood case: 100 - 25 leaves 75, so no break is
        // expected.
        r.part = c.part, r.can = c.can, r.body = c.body, r.prop = c.prop, r.health = 100;
        EXPECT_EQ(shot::resolve_hit(c.tag, origin, point, c.dmg, r), shot::Outcome::done) << c.tag;
        // Comparing the whole list also pins the order, such as damage before blood, and catches
        // extra calls.
        EXPECT_EQ(r.calls, c.calls) << c.tag << " " << c.dmg;
    }
}

TEST(ShotRules, WoodenPropBreaksOnlyBelowZero) {
    Recorder r;
    r.body = r.prop = true;
    r.health = 25;
    shot::resolve_hit("wood", origin, point, 25, r);
    EXPECT_EQ(r.health, 0);
    EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "Destroyy"), 0);
    // The first hit left exactly 0, which does not break the prop; one more point takes it to -1.
    shot::resolve_hit("wood", origin, point, 1, r);
    EXPECT_EQ(r.health, -1);
    EXPECT_EQ(r.calls.back(), "Destroyy");
}

TEST(ShotRules, SceneErrorsAreReported) {
    Recorder r;
    EXPECT_EQ(shot::resolve_hit("body", origin, point, 10, r), shot::Outcome::no_body_part);
    EXPECT_EQ(shot::resolve_hit("petrol", origin, point, 10, r), shot::Outcome::no_petrol_can);
    // The missing part has to be noticed before any effect is spawned, so the log is still empty.
    EXPECT_TRUE(r.calls.empty());
    // A prop without a body: no push, but the damage and the break still happen.
    r.prop = true;
    r.health = 5;
    EXPECT_EQ(shot::resolve_hit("wood", origin, point, 10, r), shot::Outcome::no_wood_body);
    EXPECT_EQ(r.health, -5);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"wood at 4 facing 0,0,-4", "Destroyy"}));
}

} // namespace

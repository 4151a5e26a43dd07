// A scripted bot plays level 1 of "GamePlay 1" headless, from the start to
// the level-complete panel, with the same input a player gives: it turns to
// the nearest enemy still standing, walks (and sidesteps cover) until the
// shot is clear, and holds the fire button.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "packages/ads/ad_service.h"
#include "platform/engine/engine.h"
#include "packages/fps/fps_player.h"
#include "packages/inventory/npc_enemy.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "state/saved_keys.h"

namespace {

using namespace engine;

// The references point at objects of the loaded scene, so a Bot is made after the load. The two
// counters below them carry a sidestep from one frame to the next; act() works out the rest
// afresh.
struct Bot {
    Engine& e;
    GameObject& player;
    GameObject& eyes;
    int sidestep_frames = 0;
    bool step_left = false;

    // Null when no enemy is left standing. Health at or below 0 rules an enemy out whether or not
    // dying() is set yet. On equal distances the first one found stays.
    inventory::NpcEnemy* nearest() const {
        inventory::NpcEnemy* best = nullptr;
        float best_d = std::numeric_limits<float>::max();
        for (auto* n : e.find_objects_of_type<inventory::NpcEnemy>()) {
            if (n->dying() || n->health <= 0) continue;
            const float d = glm::length(n->game_object().position() - player.position());
            if (d < best_d) best_d = d, best = n;
        }
        return best;
    }

    void act() {
        Input& in = e.input();
        // Everything is let go before the bot decides, so nothing held in the last frame stays
        // down when the target is gone or the choice changes.
        in.set_button(InputButton::Fire1, false);
        in.set_key(KeyCode::W, false);
        in.set_key(KeyCode::A, false);
        in.set_key(KeyCode::D, false);
        inventory::NpcEnemy* target = nearest();
        if (!target) return;
        const vec3 aim_at = target->game_object().position() + vec3{0.f, 0.9f, 0.f};
        const vec3 to = aim_at - eyes.position();
        // Yaw is measured from +z towards +x: a target 3 along each gives 45 degrees. Pitch is
        // negated because a target above the eyes needs a negative angle. Yaw turns the whole
        // player, pitch only the eyes.
        const float yaw = glm::degrees(std::atan2(to.x, to.z));
        const float pitch = -glm::degrees(std::atan2(to.y, std::hypot(to.x, to.z)));
        player.set_euler_angles({0.f, yaw, 0.f});
        eyes.set_local_euler_angles({pitch, 0.f, 0.f});

        RaycastHit hit;
        // The first thing the ray meets must belong to the target, so cover or another enemy in
        // between blocks the shot. The ray reaches 80 but firing starts below 40: a clear target
        // at 60 is still walked towards.
        const bool clear = raycast(e, eyes.position(), to, hit, 80.f) && hit.object &&
                           hit.object->is_descendant_of(target->game_object());
        if (clear && glm::length(to) < 40.f) {
            in.set_button(InputButton::Fire1, true);
            return;
        }
        if (sidestep_frames > 0) {
            --sidestep_frames;
            in.set_key(step_left ? KeyCode::A : KeyCode::D, true);
            return;
        }
        in.set_key(KeyCode::W, true);
        // The side flips before each sidestep, so the first one goes left with A. At 0.02 s a
        // frame, 40 frames last 0.8 s.
        if (e.time().frame_count() % 120 == 0) { // blocked for a while: go round
            sidestep_frames = 40;
            step_left = !step_left;
        }
    }
};

TEST(LevelOneBot, PlaysLevelOneToTheLevelCompletePanel) {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 3, .log_echo = false}};
    e.prefs().set_int(key::level, 1);
    e.prefs().set_int(key::Pistol, 1); // bought in the shop: the scene gives no weapon
    std::string error;
    ASSERT_TRUE(e.scenes().load_now("GamePlay 1", &error)) << error;
    Bot bot{e, *e.find("Player"), *e.find_path("Player/Eyes")};
    auto* fp = e.find("Player")->get_component<fps::FpsPlayer>();
    GameObject* complete = e.find_path("Canvas/LevelComplete");
    int frames = 0;
    // 9000 frames of 0.02 s cap the run at 180 s of game time. act() comes before step() so that
    // the frame sees the input just set.
    for (; frames < 9000 && !complete->active_self(); ++frames) {
        bot.act();
        // A player closes adverts and dismisses the low-health panel.
        AdService& ads = ad_service(e);
        if (ads.interstitial_showing()) ads.close_interstitial();
        if (ads.video_showing()) ads.close_video();
        if (e.find_path("Canvas/HealthPanel")->active_self()) fp->HealthPanelResume();
        e.step(0.02f);
        ASSERT_FALSE(fp->dead()) << "the bot died at frame " << frames;
    }
    std::printf("bot: %d frames, hit points %d, coins %d\n", frames, fp->hitPoints, e.prefs().get_int(key::score));
    EXPECT_TRUE(complete->active_self()) << "no level-complete panel after " << frames << " frames";
    EXPECT_EQ(e.prefs().get_int(key::levelUnlock), 2);
    EXPECT_GE(e.prefs().get_int(key::score), 300);
    EXPECT_TRUE(e.log().contains("Level Complete Fun"));
}

} // namespace

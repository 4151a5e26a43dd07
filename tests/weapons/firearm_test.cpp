/*
 * Runs an assault rifle, a pistol and an axe frame by frame in a small rig and checks their shots,
 * reloads, camera, attachments and poses. Tests set player input or weapon fields, step 0.02 s
 * frames, then read back the weapon's fields, the animation state number and spawned objects.
 * Shots and reloads run as timed sequences over several frames, so many frame counts are chosen to
 * fall just before or just after a deadline. Switching the weapon object off cancels a sequence in
 * progress.
 */
#include <gtest/gtest.h>

#include "tests/weapons/weapon_rig.h"

namespace {

// WeaponRig is a base, so it is ready before the rifle member is made from it. The weapon is
// switched on only after that, and one frame then lets its set-up run before a test touches it.
struct Firearm : ::testing::Test, WeaponRig {
    assault57& rifle = make_firearm<assault57>();
    Firearm() {
        gun->set_active(true);
        frames(1); // start-up: the set-up runs
    }
    int shells() { return count_named("Shell"); }
};

TEST_F(Firearm, SemiAutomaticNeedsAReleaseBetweenShots) {
    rifle.magazine_current = 3;
    hold_fire(true);
    frames(1); // trigger seen: the shot sequence waits one frame
    EXPECT_TRUE(rifle.in_shoot);
    EXPECT_EQ(shells(), 0);
    frames(1);
    EXPECT_EQ(shells(), 1);
    EXPECT_EQ(shots->added_shoots.size(), 1u); // queued; resolved in the next frame step
    EXPECT_EQ(rifle.magazine_current, 2);
    EXPECT_TRUE(rifle.finished_shoot);
    frames(20);
    EXPECT_EQ(shells(), 1);
    EXPECT_TRUE(shots->added_shoots.empty());
    hold_fire(false);
    frames(1);
    EXPECT_FALSE(rifle.in_shoot);
    hold_fire(true);
    frames(3);
    EXPECT_EQ(shells(), 2);
    EXPECT_EQ(rifle.magazine_current, 1);
}

TEST_F(Firearm, AutomaticBurstSpreadsAndLocksWhenDryUntilReloadAndRelease) {
    rifle.full_auto = true;
    // 0.1 s is five frames, so the second shot falls between the checks after 6 and 9 frames. Each
    // shot adds 0.5 spread: 1 after two, 2.5 after five.
    rifle.firerate = 0.1f;
    rifle.spread_height = 0.5f;
    rifle.magazine_max = 5;
    rifle.magazine_current = 5;
    rifle.stored_bullets = 40;
    hold_fire(true);
    frames(2);
    EXPECT_EQ(shells(), 1);
    EXPECT_FLOAT_EQ(rifle.current_spread, 0.5f);
    EXPECT_EQ(rifle.magazine_current, 5); // taken off after the wait
    frames(4);
    EXPECT_EQ(shells(), 1);
    frames(3);
    EXPECT_EQ(shells(), 2);
    EXPECT_FLOAT_EQ(rifle.current_spread, 1.f);
    frames(60);
    EXPECT_EQ(shells(), 5);
    EXPECT_EQ(rifle.magazine_current, 0);
    EXPECT_FLOAT_EQ(rifle.current_spread, 2.5f);
    // An empty magazine stops the shots without ending the burst: in_shoot stays set until the
    // trigger is let go, even across a reload.
    EXPECT_TRUE(rifle.in_shoot);
    EXPECT_FALSE(rifle.finished_shoot);

    pc->reload = true;
    frames(1);
    pc->reload = false;
    EXPECT_TRUE(rifle.in_reload);
    EXPECT_EQ(state("assault57"), 3); // empty reload
    // 95 frames are 1.9 s, enough for the empty reload. Five rounds move, leaving 40 - 5 = 35.
    frames(95);
    EXPECT_EQ(rifle.magazine_current, 5);
    EXPECT_EQ(rifle.stored_bullets, 35);
    EXPECT_TRUE(rifle.in_shoot); // still held: no new burst
    EXPECT_EQ(shells(), 5);
    hold_fire(false);
    frames(1);
    EXPECT_FALSE(rifle.in_shoot);
    EXPECT_FLOAT_EQ(rifle.current_spread, 0.f);
}

TEST_F(Firearm, ReloadTakesItsTimeAndAPutAwayWeaponMovesNoRounds) {
    rifle.magazine_current = 10;
    rifle.stored_bullets = 25;
    pc->reload = true;
    frames(1);
    pc->reload = false;
    EXPECT_EQ(state("assault57"), 5);
    EXPECT_FLOAT_EQ(rifle.reload_time, 1.2581f);
    // The reload takes 1.2581 s. 61 frames stop short of it, three more reach 1.28 s, and then 20
    // rounds move: 10 becomes 30 and 25 becomes 5.
    frames(61); // 1.22 s
    EXPECT_EQ(rifle.magazine_current, 10);
    EXPECT_TRUE(rifle.in_reload);
    frames(3);
    EXPECT_EQ(rifle.magazine_current, 30);
    EXPECT_EQ(rifle.stored_bullets, 5);
    EXPECT_FALSE(rifle.in_reload);
    EXPECT_TRUE(rifle.finished_reload_in_reload);

    rifle.magazine_current = 0;
    pc->reload = true;
    frames(1);
    pc->reload = false;
    EXPECT_FLOAT_EQ(rifle.reload_time, 1.79968f);
    frames(20);
    // Off after 0.4 s, then left for 2 s, longer than the whole 1.79968 s reload. Rounds still at
    // 0 and 5 show that the sequence was dropped and did not run on in the background.
    gun->set_active(false); // put away mid-reload
    frames(100);
    gun->set_active(true);
    EXPECT_FALSE(rifle.in_reload);
    frames(1);
    EXPECT_EQ(rifle.magazine_current, 0);
    EXPECT_EQ(rifle.stored_bullets, 5);

    // A full magazine or an empty reserve asks for nothing.
    rifle.magazine_current = 30;
    // reload stays held for both checks, so each refusal comes from the counts alone: first 30 of
    // 30, then a reserve of 0.
    pc->reload = true;
    frames(1);
    EXPECT_FALSE(rifle.in_reload);
    rifle.magazine_current = 3;
    rifle.stored_bullets = 0;
    frames(1);
    EXPECT_FALSE(rifle.in_reload);
}

TEST_F(Firearm, SuppressorQuietensSoftensKickAndMovesTheMuzzle) {
    rifle.vertical_force = 3.f;
    rifle.horizontal_force = 3.f;
    rifle.magazine_current = 30;
    rifle.suppressor_c_bool = true;
    rifle.change_equipment();
    EXPECT_EQ(rifle.Shoot_start_point->local_position(), rifle.shoot_origin_suppressor);
    EXPECT_TRUE(rifle.suppressor_c->active_self());
    EXPECT_FALSE(rifle.scope);
    hold_fire(true);
    frames(2);
    engine::GameObject* carrier = rifle.Shoot_start_point->find_child("Carrier");
    ASSERT_NE(carrier, nullptr); // the sound follows the muzzle
    EXPECT_EQ(carrier->get_component<engine::AudioSource>()->clip.name, "quiet");
    EXPECT_FLOAT_EQ(carrier->get_component<engine::AudioSource>()->maxDistance, 100.f);
    // The kick is checked as a range, not a value: with both forces at 3, the suppressed shot
    // stays within -1 to 0 vertically and within 1 either way sideways.
    EXPECT_LE(pc->vertical_float_spread, 0.f);
    EXPECT_GE(pc->vertical_float_spread, -1.f);
    EXPECT_LE(std::abs(pc->horizontal_float_spread), 1.f);
    EXPECT_EQ(count_named("Flash"), 1);
}

TEST_F(Firearm, RunningHoldsTheTriggerBack) {
    rifle.magazine_current = 30;
    pc->running = true;
    hold_fire(true);
    frames(5);
    EXPECT_EQ(shells(), 0);
    EXPECT_EQ(state("assault57"), 8);
    pc->running = false;
    // The trigger was not let go after the run. The first frame sees it and the second fires, the
    // same one-frame wait as for any other shot.
    frames(2);
    EXPECT_EQ(shells(), 1);
}

TEST_F(Firearm, CameraEasesToAimSightAndThirdPersonPositions) {
    rifle.idle_cam = {0.f, 1.f, 0.f};
    rifle.aim_cam = {0.f, 1.f, 0.3f};
    rifle.scope_a_cam = {0.f, 1.2f, 0.5f};
    rifle._3rd_view_cam = {0.f, 2.f, -3.f};
    hold_aim(true);
    frames(20);
    EXPECT_NEAR(cam->local_position().z, 0.3f, 1e-3f);
    EXPECT_EQ(state("assault57"), 4);
    rifle.scope_a_bool = true;
    rifle.change_equipment();
    EXPECT_TRUE(rifle.scope);
    EXPECT_TRUE(rifle.scope_a_cam_obj->active_self());
    frames(20);
    EXPECT_NEAR(cam->local_position().z, 0.5f, 1e-3f);
    // Aim is still held and the sight still fitted, so this shows that the third-person position
    // wins over both.
    pc->cam_toggled = true;
    frames(20);
    EXPECT_NEAR(cam->local_position().z, -3.f, 1e-3f);
    EXPECT_FALSE(pc->_3rd);
    EXPECT_TRUE(head->active_self()); // heads shown in third person
    pc->cam_toggled = false;
    frames(2);
    EXPECT_FALSE(head->active_self());
}

TEST_F(Firearm, TurnOffHidesEveryAttachment) {
    rifle.red_dot_c_bool = rifle.lamp_a_bool = true;
    rifle.change_equipment();
    EXPECT_TRUE(rifle.Equipment_holder_a->active_self());
    EXPECT_TRUE(rifle.Equipment_holder_b->active_self());
    EXPECT_TRUE(rifle.red_dot_c_cam_obj->active_self());
    rifle.turn_off_weapon();
    for (const char* n : {"Equipment_holder_a", "Equipment_holder_b", "red_dot_c", "lamp_a", "red_dot_c_cam_obj"})
        EXPECT_FALSE(gun->find_child(n)->active_self()) << n;
    // The mounts, once fitted, come back with the next change.
    rifle.red_dot_c_bool = rifle.lamp_a_bool = false;
    rifle.change_equipment();
    EXPECT_TRUE(rifle.Equipment_holder_a->active_self());
}

struct Pistol : ::testing::Test, WeaponRig {
    old_pistol& pistol = make_firearm<old_pistol>();
    Pistol() {
        gun->set_active(true);
        frames(1);
    }
};

TEST_F(Pistol, ItsOwnReloadTimesSightAndPutAway) {
    pistol.magazine_max = 8;
    pistol.magazine_current = 0;
    // The reserve is smaller than the eight free places, so only 3 rounds move. The 60 frames
    // below are 1.2 s, just past the reload time of 1.16 s.
    pistol.stored_bullets = 3;
    frames(1);
    EXPECT_EQ(state("old_pistol"), 1); // idle, empty
    pc->reload = true;
    frames(1);
    pc->reload = false;
    EXPECT_EQ(state("old_pistol"), 11);
    EXPECT_FLOAT_EQ(pistol.reload_time, 1.16f);
    frames(60);
    EXPECT_EQ(pistol.magazine_current, 3);

    pistol.red_dot_a_bool = true;
    pistol.change_equipment();
    EXPECT_TRUE(pistol.Equipment_holder->active_self());
    pistol.red_dot_a_cam = {0.f, 1.1f, 0.4f};
    pistol.aim_cam = {0.f, 1.f, 0.2f};
    hold_aim(true);
    frames(20);
    // 0.4 is the sight's own position, which takes the place of aim_cam's 0.2 while the red dot is
    // fitted.
    EXPECT_NEAR(cam->local_position().z, 0.4f, 1e-3f);

    pistol.turn_off_weapon();
    EXPECT_EQ(state("old_pistol"), -1);
    EXPECT_FALSE(pistol.Equipment_holder->active_self());
    EXPECT_FALSE(pistol.red_dot_a->active_self());
}

struct Axe : ::testing::Test, WeaponRig {
    axe& a = make_axe();
    Axe() {
        gun->set_active(true);
        frames(1);
    }
};

TEST_F(Axe, OneClickOneSwingWithItsHitWindow) {
    hold_fire(true);
    frames(1);
    hold_fire(false);
    EXPECT_TRUE(a.in_shoot);
    frames(1); // swing pose set in this frame (t0)
    EXPECT_EQ(state("axe"), 3);
    EXPECT_FALSE(a.hit_collider->active_self());
    // Times count from t0. The blade goes live between 0.08 and 0.12 s and dead between 0.66 and
    // 0.70 s, by which time in_shoot is clear too. The idle pose is looked for one frame later.
    frames(4); // 0.08 s
    EXPECT_FALSE(a.hit_collider->active_self());
    frames(2); // 0.12 s
    EXPECT_TRUE(a.hit_collider->active_self());
    frames(27); // 0.66 s
    EXPECT_TRUE(a.hit_collider->active_self());
    frames(2); // 0.70 s
    EXPECT_FALSE(a.hit_collider->active_self());
    EXPECT_FALSE(a.in_shoot);
    frames(1);
    EXPECT_EQ(state("axe"), 0);
}

TEST_F(Axe, HeldTriggerChainsSwingsButNotFromARun) {
    pc->running = true;
    hold_fire(true);
    frames(5);
    EXPECT_FALSE(a.in_shoot);
    EXPECT_EQ(state("axe"), 2);
    pc->running = false;
    frames(1);
    EXPECT_TRUE(a.in_shoot);
    // One frame to the swing pose and 35 more, 0.70 s, end the first swing. The trigger is still
    // held, so the next one needs no new click.
    frames(36); // first swing over, the next one chained
    EXPECT_TRUE(a.in_shoot);
    EXPECT_EQ(state("axe"), 3);
    // Put away mid-swing: the blade is not left live.
    frames(10);
    // No frame runs between off and on, so switching the object must itself turn the collider off
    // and clear in_shoot.
    gun->set_active(false);
    gun->set_active(true);
    EXPECT_FALSE(a.hit_collider->active_self());
    EXPECT_FALSE(a.in_shoot);
}

} // namespace

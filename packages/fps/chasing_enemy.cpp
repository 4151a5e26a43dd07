/*
 * Keeps an enemy on the framework's target list while it is enabled, and carries out decisions
 * made by the derived class through the agent and the animator. find_player_and_agent has to run
 * first: the other helpers test the references and parameter ids it fills in, and skip whatever
 * was not found. Walking and attacking each remember the next game time at which they may act, so
 * a lowered time scale slows both.
 */
#include "packages/fps/chasing_enemy.h"

#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "packages/fps/fps_framework.h"
#include "packages/fps/fps_player.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"

namespace fps {

using namespace engine;

void ChasingEnemy::on_enabled() { framework(engine()).add_target(*this); }
void ChasingEnemy::on_disabled() { framework(engine()).remove_target(*this); }

void ChasingEnemy::find_player_and_agent(float speed) {
    if (GameObject* p = engine().find_with_tag("Player")) {
        player_ = *p;
        player_body_ = p->get_component<FpsPlayer>();
    }
    agent_ = game_object().get_component<NavMeshAgent>();
    if (agent_ != nullptr) agent_->speed = speed;
    Animator* a = game_object().get_component<Animator>();
    if (a && a->has_parameter("dead")) {
        figure_ = a;
        auto id = [a](const char* name) { return a->has_parameter(name) ? a->parameter_id(name) : -1; };
        move_id_ = id("move");
        aim_id_ = id("aim");
        attack_id_ = id("attack");
        hit_id_ = id("hit");
        dead_id_ = id("dead");
    }
    // The starting point for show_motion. Without it the first speed would be measured from the
    // world origin and a time of -1.
    last_position_ = game_object().position();
    last_time_ = time().game_time();
}

void ChasingEnemy::show_motion() {
    if (figure_ == nullptr || move_id_ < 0) return;
    const vec3 at = game_object().position();
    const double now = time().game_time();
    const float dt = static_cast<float>(now - last_time_);
    if (dt <= 0.f) return; // no game time passed (a pause): keep the last speed
    vec3 step = at - last_position_;
    // Height is dropped, so stairs or a fall do not count as speed. Moving 0.05 m over the ground
    // in 0.02 s gives 2.5.
    step.y = 0.f;
    figure_->set_float(move_id_, glm::length(step) / dt);
    last_position_ = at;
    last_time_ = now;
}

void ChasingEnemy::show_hit() {
    if (figure_ != nullptr && hit_id_ >= 0) figure_->set_trigger(hit_id_);
}

void ChasingEnemy::set_figure_bool(int id, bool value) {
    if (figure_ != nullptr && id >= 0) figure_->set_bool(id, value);
}

const EnemyThreat* ChasingEnemy::level_threat() { return framework(engine()).threat(); }

void ChasingEnemy::stand_facing(vec3 me, vec3 flat) {
    if (agent_ != nullptr) agent_->isStopped = true;
    // With the player almost exactly above or on the enemy there is no direction to turn to, so
    // the old heading stays.
    if (glm::length(flat) > 1e-3f) game_object().look_at(me + flat);
    set_figure_bool(aim_id_, true);
}

void ChasingEnemy::walk_to(vec3 to, float interval) {
    set_figure_bool(aim_id_, false);
    if (agent_ == nullptr) return;
    agent_->isStopped = false;
    const double now = time().game_time();
    // next_path_ starts at 0, so the first call sets a path at once. With an interval of 0.5, a
    // path set at 10.0 is kept until 10.5 even if `to` moves.
    if (now >= next_path_) {
        next_path_ = now + interval;
        agent_->set_destination(to);
    }
}

bool ChasingEnemy::attack_due(float interval) {
    const double now = time().game_time();
    if (now < next_attack_) return false;
    // Counted from now and not from the time the attack fell due, so missed attacks do not pile
    // up: due at 5, asked at 9 with interval 2, the next is at 11.
    next_attack_ = now + interval;
    if (figure_ != nullptr && attack_id_ >= 0) figure_->set_trigger(attack_id_);
    return true;
}

void ChasingEnemy::lie_down(float seconds) {
    // Setting isStopped would not be enough, since a later walk_to clears it.
    if (agent_ != nullptr) agent_->set_enabled(false);
    for (Collider* c : game_object().get_components_in_children<Collider>()) c->set_enabled(false);
    // A figure falls through its die clip; a plain body is laid down at once.
    if (figure_ != nullptr && dead_id_ >= 0) {
        set_figure_bool(aim_id_, false);
        figure_->set_bool(dead_id_, true);
    } else {
        game_object().rotate({-90.f, 0.f, 0.f});
    }
    engine().destroy(game_object(), seconds);
}

} // namespace fps

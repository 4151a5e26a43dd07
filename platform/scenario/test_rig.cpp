/*
 * Makes one engine call from one field per component, moving a character controller on every
 * physics step and sending a navigation agent off once at start, and registers the names that
 * scenes and scenarios use for them.
 */
#include "platform/scenario/test_rig.h"

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/character_controller.h"

namespace engine {

void TestCharacterMover::on_physics_step() {
    // An object without a CharacterController is left alone, with no error logged.
    if (auto* cc = game_object().get_component<CharacterController>()) cc->simple_move(velocity);
}

void TestAgentDestination::on_start() {
    auto* agent = game_object().get_component<NavMeshAgent>();
    if (!agent) {
        log().error(fmt::format("TestAgentDestination on '{}': no NavMeshAgent", game_object().path()));
        return;
    }
    // Only the target's position at start is used; a target that moves later is not followed.
    if (!agent->set_destination(target->position()))
        log().error(fmt::format("TestAgentDestination on '{}': no path to '{}'", game_object().path(), target->path()));
}

ENGINE_COMPONENT(TestCharacterMover, "TestCharacterMover") {
    t.field("velocity", &TestCharacterMover::velocity);
    t.operation("SetVelocity", &TestCharacterMover::SetVelocity);
}

ENGINE_COMPONENT(TestAgentDestination, "TestAgentDestination") { t.field("target", &TestAgentDestination::target); }

} // namespace engine

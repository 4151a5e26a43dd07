#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_input.h"
#include "platform/physics/collider.h"

namespace engine {

std::size_t collect_scene_input(Engine& engine, NavMeshInput& out) {
    std::size_t used = 0;
    std::vector<vec3> v;
    std::vector<std::uint32_t> idx;
    for (Collider* c : engine.find_objects_of_type<Collider>()) {
        if (c->isTrigger || !c->is_static()) continue;
        // An agent's own body is not level geometry.
        if (c->game_object().get_component_in_parent<NavMeshAgent>()) continue;
        v.clear();
        idx.clear();
        c->world_triangles(v, idx);
        if (idx.empty()) continue;
        // A concave mesh may have room inside (an arch, a bridge over
        // ground): only primitives and hulls are filled and carved.
        const ColliderShape shape = c->world_shape();
        const bool solid = shape.kind != ColliderShapeKind::mesh || shape.convex;
        if (solid) out.add_solid(v, idx, c->walkable);
        else out.add_triangles(v, idx, c->walkable);
        if (solid && !c->walkable) out.carve(c->bounds_min(), c->bounds_max());
        ++used;
    }
    return used;
}

} // namespace engine

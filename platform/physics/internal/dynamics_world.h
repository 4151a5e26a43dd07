#pragma once
// Dynamics world whose body removal is O(1): the world's list of moving
// bodies is searched from the front on every removal, so taking a scene of
// n bodies apart cost n^2 / 2 comparisons. Each body keeps its place in that
// list in its third user index (the backend leaves the user indices free for
// this); removal swaps the last body into the hole exactly as the search-based
// removal does, so the list's order, and the solver's with it, is unchanged.
#include <btBulletDynamicsCommon.h>

namespace engine::physics_internal {

class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;

private:
    void note_place(btRigidBody* body, int listed_before);
};

} // namespace engine::physics_internal

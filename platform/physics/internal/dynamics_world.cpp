/*
 * Records each rigid body's index in Bullet's non-static list on adding, so removal can go
 * straight to that entry and fill the hole from the end.
 */
#include "platform/physics/internal/dynamics_world.h"

namespace engine::physics_internal {

namespace {
constexpr int unlisted = -1;
}

// A static body is not listed; one with a shape that is not static goes last.
void DynamicsWorld::note_place(btRigidBody* body, int listed_before) {
    const int n = m_nonStaticRigidBodies.size();
    // A grown list means the body was appended: 4 before and 5 after gives place 4, while 4 and 4
    // gives unlisted.
    body->setUserIndex3(n > listed_before && m_nonStaticRigidBodies[n - 1] == body ? n - 1 : unlisted);
}

void DynamicsWorld::addRigidBody(btRigidBody* body) {
    const int before = m_nonStaticRigidBodies.size();
    btDiscreteDynamicsWorld::addRigidBody(body);
    note_place(body, before);
}

void DynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    const int before = m_nonStaticRigidBodies.size();
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    note_place(body, before);
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
    const int at = body->getUserIndex3();
    const int n = m_nonStaticRigidBodies.size();
    if (at == unlisted) {
        // Called on the base by name, since the discrete world's override passes rigid bodies back
        // to removeRigidBody.
        btCollisionWorld::removeCollisionObject(body);
        return;
    }
    if (at < 0 || at >= n || m_nonStaticRigidBodies[at] != body) {
        btDiscreteDynamicsWorld::removeRigidBody(body); // not placed by us: search
        body->setUserIndex3(unlisted);
        return;
    }
    m_nonStaticRigidBodies.swap(at, n - 1);
    m_nonStaticRigidBodies[at]->setUserIndex3(at);
    m_nonStaticRigidBodies.pop_back();
    // Must come after the moved body's update, which rewrites this body's own place when it was
    // last.
    body->setUserIndex3(unlisted);
    btCollisionWorld::removeCollisionObject(body);
}

} // namespace engine::physics_internal

#include "engine/physics/BulletDeleter.h"

#include <BulletSoftBody/btSoftBody.h>
#include <btBulletDynamicsCommon.h>

namespace Engine {

void BulletDeleter::operator()(btCollisionObject* object) const {
    // Only an object in a world has a broadphase handle; the world's removal is virtual and takes
    // bodies and soft bodies out of their own lists as well.
    if (world && object->getBroadphaseHandle()) world->removeCollisionObject(object);
    delete object;
}

void BulletDeleter::operator()(btRigidBody* body) const { (*this)(static_cast<btCollisionObject*>(body)); }

void BulletDeleter::operator()(btSoftBody* body) const { (*this)(static_cast<btCollisionObject*>(body)); }

void BulletDeleter::operator()(btCollisionShape* shape) const { delete shape; }

void BulletDeleter::operator()(btCompoundShape* shape) const { delete shape; }

} // namespace Engine

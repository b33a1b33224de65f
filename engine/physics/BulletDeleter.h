#pragma once
#include <memory>

class btCollisionWorld;
class btCollisionObject;
class btRigidBody;
class btSoftBody;
class btCollisionShape;
class btCompoundShape;

namespace Engine {

// Frees a library object in the one place that knows its full type, so headers can hold library
// objects by forward declaration alone. A collision object still in its world is taken out of it
// before it is freed: the world never points at a freed object, whoever lets go of it.
struct BulletDeleter {
    // The world objects are added to; shapes need none.
    btCollisionWorld* world = nullptr;

    void operator()(btCollisionObject* object) const;
    void operator()(btRigidBody* body) const;
    void operator()(btSoftBody* body) const;
    void operator()(btCollisionShape* shape) const;
    void operator()(btCompoundShape* shape) const;
};

template <class T> using BulletPtr = std::unique_ptr<T, BulletDeleter>;

} // namespace Engine

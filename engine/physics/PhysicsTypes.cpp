/*
 * Makes one registry call per type, pairing a C++ class with a string; a new physics component
 * needs its own line here before files can name it.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Rope.h"
#include "engine/physics/RopeParticleAttachment.h"
#include "engine/physics/SphereCollider.h"

namespace Engine {

void RegisterPhysicsTypes() {
    // The strings are separate from the C++ names, so renaming a class or method in code need not
    // change what files say.
    TypeRegistry::Component<Rigidbody>("Rigidbody")
        .Method<&Rigidbody::Sleep>("Sleep")
        .Method<&Rigidbody::WakeUp>("WakeUp");
    TypeRegistry::Component<BoxCollider>("BoxCollider");
    TypeRegistry::Component<SphereCollider>("SphereCollider");
    TypeRegistry::Component<CapsuleCollider>("CapsuleCollider");
    TypeRegistry::Component<Rope>("Rope");
    TypeRegistry::Component<RopeParticleAttachment>("RopeParticleAttachment");
    TypeRegistry::Asset<PhysicsSettings>("PhysicsSettings");
}

} // namespace Engine

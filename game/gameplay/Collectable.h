#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/timers/Subscription.h"
#include "game/gameplay/BigObjects.h"

namespace Orvo::Tidewick {

// Everything the magnet can catch: the coins the spawner lays along the lane and the big objects
// placed in the level. The field draws it, the reel gathers it, the payout turns it into money.
class Collectable : public Engine::Component {
public:
    // Where the spawner last laid this object; a coin goes back there after a payout.
    glm::vec3 LastSpawnPoint{0};
    bool BigObject = false;
    BigObjects BigObjectType = BigObjects::Wheel;
    Engine::Ref<Engine::Rigidbody> MyRigidbody;
    int DollarValue = 1;
    // How strongly the field acts on this object.
    float ForceMultiplier = 10;
    // A big object's pull timer, run by the field.
    float TimeToPull = 0;
    // Big objects only: the object's own renderer and one renderer per dirt piece, in order; they
    // carry the outline.
    Engine::Ref<Engine::MeshRenderer> MeshRenderer;
    std::vector<Engine::Ref<Engine::MeshRenderer>> DirtMeshRenderers;

    // The near point closest to `targetPosition`; ties keep the earlier point. A big object
    // without near points is held by its own pivot (it is reported once when it wakes).
    Engine::Transform* GetNearPoint(const Engine::Transform& targetPosition) const;
    // Collider off, body kinematic: the object is inert.
    void CloseObject();
    // Takes a big object in at the reel: inert, then its dirt pieces fly off one by one.
    void BigObjectCatch();
    // Live again with a fresh look and a random spin.
    void ResetObject();
    // Hides the outline on the object and its dirt pieces.
    void CloseOutline();

    // A big object without near points is reported once when it wakes, naming its scene,
    // object and field.
    bool HasNearPoints() const { return !points.empty(); }
    const std::vector<Engine::Ref<Engine::Transform>>& Points() const { return points; }
    const std::vector<Engine::Ref<Engine::Transform>>& Dirts() const { return dirts; }
    const std::vector<Engine::Ref<Engine::GameObject>>& OtherSmallObjects() const {
        return otherSmallObjects;
    }
    Engine::Collider* MyCollider() const { return myCollider.Get(); }
    Engine::MeshRenderer* MyMeshRenderer() const { return myMeshrenderer.Get(); }
    const std::string& StartTag() const { return startTag; }

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void ShedDirt();

    std::vector<Engine::Ref<Engine::Transform>> points;
    std::vector<Engine::Ref<Engine::Transform>> dirts;
    std::vector<Engine::Ref<Engine::GameObject>> otherSmallObjects;
    Engine::Ref<Engine::Collider> myCollider;
    std::string startTag;
    Engine::Ref<Engine::MeshRenderer> myMeshrenderer;
    // Dirt pieces shed so far in the current take-in.
    int dirtCounter = 0;
    Engine::Subscription shedDelay;
    Engine::Subscription shedTicks;
};

} // namespace Orvo::Tidewick

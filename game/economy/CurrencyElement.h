#pragma once
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"

namespace Engine {
class Collider;
}

namespace Orvo::Managers::Currencies {

// A pickup in the world. The first touch sends a currency icon from the pool flying from the
// pickup's place on screen into the wallet widget of its currency; the pickup itself vanishes at
// once, and the payment is made when the icon arrives.
class CurrencyElement : public Engine::Component {
public:
    static constexpr float kFlightTime = 1.5f;

    int increasingAmount = 0;

    int ElementId() const { return elementId; }
    bool Collected() const { return collected; }

    void Initialize(int eId) { elementId = eId; }
    void Fly();

    void Awake() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    int elementId = 0;
    bool collected = false;
    Engine::Ref<Engine::MeshRenderer> meshRenderer;
};

} // namespace Orvo::Managers::Currencies

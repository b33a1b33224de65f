#pragma once
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"

// Asks the camera on this object for a depth texture, which the water uses to soften the line
// where objects cut its surface.
class DepthTexture : public Engine::Component {
public:
    void Start() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Ref<Engine::Camera> cam;
};

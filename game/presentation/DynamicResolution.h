#pragma once
#include "engine/core/Ref.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Component.h"

// Trades resolution for frame rate: while the smoothed frame rate is more than half a frame a
// second below the target the world's render scale drops by `increment` each frame, down to
// `minResolution`; while it is that far above, the scale climbs back, up to `maxResolution`.
class DynamicResolution : public Engine::Component {
public:
    float CurrentResolution() const { return currentResolution; }
    float Fps() const { return fps; }

    void Start() override;
    void Update() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void SetResolution(float resolution);

    Engine::Ref<Engine::RenderSettings> urpAsset;
    bool displayFPS = false;
    int targetFrameRate = 60;
    float minResolution = 0.5f;
    float maxResolution = 1.f;
    float increment = 0.05f;
    float currentResolution = 1.f;
    float deltaTime = 0;
    float fps = 0;
};

#pragma once
#include "engine/core/Ref.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Component.h"

// Trades resolution for frame rate: once the smoothed frame rate has stayed more than half a frame
// a second below the target for a whole second, the world's render scale drops one notch of
// `increment`, down to `minResolution`; once it has stayed that far above, it climbs a notch, up to
// `maxResolution`. A scale is held at least a second, so a rate hovering at the target leaves it
// alone instead of flickering between two scales.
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
    // Unscaled times of the last change of scale and of the moment the rate left the dead band on
    // its present side (0: inside it); `offSide` is that side, +1 above the target, -1 below.
    double changedAt = 0;
    double offSince = 0;
    int offSide = 0;
};

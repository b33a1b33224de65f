#pragma once
#include "engine/files/Asset.h"

namespace Engine {

class FieldVisitor;

// How the world is drawn ("Settings/RenderSettings.asset.json"): one shared asset, so a governor
// that changes the render scale and the window that draws at it read the same value.
class RenderSettings final : public DataAsset {
public:
    static constexpr const char* kPath = "Settings/RenderSettings.asset.json";
    static constexpr float kMinRenderScale = 0.1f;
    static constexpr float kMaxRenderScale = 2.f;

    // The world's resolution as a fraction of the window's; the UI is always drawn at full size.
    float renderScale() const { return renderScale_; }
    // Kept within [kMinRenderScale, kMaxRenderScale]: a scale of 0 would draw nothing at all.
    void SetRenderScale(float scale);

    void VisitFields(FieldVisitor& v) override;
    void OnLoaded() override;

private:
    float renderScale_ = 1.f;
};

} // namespace Engine

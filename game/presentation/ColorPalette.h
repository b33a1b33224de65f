#pragma once
#include <vector>

#include "engine/files/Asset.h"
#include "game/presentation/ColorBP.h"

// The colour sets a theme cycles through. A cycle needs somewhere to go next, so a palette of
// fewer than two sets is refused when its file loads.
class ColorPalette : public Engine::DataAsset {
public:
    static constexpr size_t kMinimumSets = 2;

    std::vector<ColorBP> colors;

    // Makes every colour fully opaque, for palettes picked with a see-through alpha by mistake.
    void FixColorAlpha();

    void VisitFields(Engine::FieldVisitor& v) override;
    void OnLoaded() override;
};

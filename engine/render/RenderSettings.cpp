/*
 * Keeps the render scale in range in two ways: a value set by code is clamped, while a loaded one
 * outside the range throws a FileError.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <string>

#include "engine/core/FileError.h"
#include "engine/files/FieldVisitor.h"

namespace Engine {

void RenderSettings::SetRenderScale(float scale) {
    renderScale_ = std::clamp(scale, kMinRenderScale, kMaxRenderScale);
}

void RenderSettings::VisitFields(FieldVisitor& v) { v.Field("renderScale", renderScale_); }

void RenderSettings::OnLoaded() {
    // Negating the in-range test also rejects NaN, for which both comparisons are false.
    if (!(renderScale_ >= kMinRenderScale && renderScale_ <= kMaxRenderScale))
        throw FileError(path(), "", "renderScale",
                        "must be from " + std::to_string(kMinRenderScale) + " to " +
                            std::to_string(kMaxRenderScale) + ", is " + std::to_string(renderScale_));
}

} // namespace Engine

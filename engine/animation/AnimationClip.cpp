/*
 * Passes a clip's fields to a visitor by name and, after loading, sorts its keys and settles its
 * length.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>

#include "engine/files/FieldVisitor.h"

namespace Engine {

void ClipCurve::VisitFields(FieldVisitor& v) {
    v.Field("path", path);
    v.Field("property", property);
    v.Field("curve", curve);
}

void AnimationClip::VisitFields(FieldVisitor& v) {
    v.Field("length", length);
    v.Field("curves", curves);
}

void AnimationClip::OnLoaded() {
    for (auto& c : curves)
        c.curve.SortKeys();
    // A positive length is kept; from 0, curves ending at 0.5 and 2 give 2.
    if (length <= 0)
        for (auto& c : curves)
            length = std::max(length, c.curve.endTime());
}

} // namespace Engine

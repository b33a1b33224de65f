/*
 * Forces the colours of a palette opaque on request, and checks its size once loaded. A short
 * palette throws a FileError naming the file and the `colors` field, with the required and actual
 * counts.
 */
#include "game/presentation/ColorPalette.h"

#include <string>

#include "engine/core/FileError.h"

void ColorPalette::FixColorAlpha() {
    // Our colours are floats from 0 to 1, so full opacity is 1.
    for (ColorBP& set : colors) {
        set.blockColor.a = 1;
        set.TopColor.a = 1;
        set.BottomColor.a = 1;
    }
}

void ColorPalette::VisitFields(Engine::FieldVisitor& v) { v.Field("colors", colors); }

void ColorPalette::OnLoaded() {
    if (colors.size() < kMinimumSets)
        throw Engine::FileError(path(), "", "colors",
                                "a palette needs at least " + std::to_string(kMinimumSets) +
                                    " colour sets, has " + std::to_string(colors.size()));
}

#pragma once
#include <glm/vec4.hpp>

#include "engine/files/FieldVisitor.h"

// One colour set of a palette: the block colour and the two ends of the background gradient.
struct ColorBP {
    glm::vec4 blockColor{1};
    glm::vec4 TopColor{1};
    glm::vec4 BottomColor{1};

    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("blockColor", blockColor);
        v.Field("TopColor", TopColor);
        v.Field("BottomColor", BottomColor);
    }
};

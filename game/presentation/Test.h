#pragma once
#include <glm/vec4.hpp>

#include "engine/scene/Component.h"

// A designer's probe for the highlight shader: Test2 writes `target` into the
// "_HighlightColorPower" of this object's mesh renderer material.
class Test : public Engine::Component {
public:
    float target = 1;
    glm::vec4 targetColor{1};

    void Test2();
    void VisitFields(Engine::FieldVisitor& v) override;
};

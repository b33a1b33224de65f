#include "game/presentation/Test.h"

#include "engine/files/FieldVisitor.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"

void Test::VisitFields(Engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("target", target);
    v.Field("targetColor", targetColor);
}

void Test::Test2() {
    auto* renderer = gameObject().GetComponent<Engine::MeshRenderer>();
    if (!renderer) return;
    // The renderer's own copy, so probing one object leaves the shared material alone.
    if (Engine::Material* m = renderer->material()) m->SetFloat("_HighlightColorPower", target);
}

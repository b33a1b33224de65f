/*
 * Keeps a list of enabled backgrounds for each context, in the order they were enabled, and picks
 * the one to draw from its end.
 */
#include "engine/render/GradientBackground.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/files/FieldVisitor.h"

namespace Engine {
namespace {
struct EnabledBackgrounds {
    std::vector<GradientBackground*> list;
};

// Does nothing without a current context or when the background is not listed, so the destructor
// can call it even after OnDisable.
void Forget(GradientBackground* b) {
    if (Context* context = Context::TryCurrent()) std::erase(context->State<EnabledBackgrounds>().list, b);
}
} // namespace

GradientBackground::~GradientBackground() { Forget(this); }

void GradientBackground::OnEnable() {
    // Removing it first keeps one entry per background and moves it to the end.
    Forget(this);
    Context::Current().State<EnabledBackgrounds>().list.push_back(this);
}

void GradientBackground::OnDisable() { Forget(this); }

void GradientBackground::VisitFields(FieldVisitor& v) { v.Field("material", material_); }

glm::vec4 GradientBackground::topColor() const {
    return material_ ? material_->GetColor("_TopColor") : glm::vec4(1);
}

glm::vec4 GradientBackground::bottomColor() const {
    return material_ ? material_->GetColor("_BottomColor") : glm::vec4(1);
}

GradientBackground* GradientBackground::Current() {
    Context* context = Context::TryCurrent();
    if (!context) return nullptr;
    const auto& list = context->State<EnabledBackgrounds>().list;
    // A newer background without a material is passed over for an older one that has it.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->material()) return *it;
    return nullptr;
}

} // namespace Engine

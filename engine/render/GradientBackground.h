#pragma once
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace Engine {

// A sky behind the whole world: the window fills the screen with a vertical blend from the
// material's "_BottomColor" at the bottom edge to its "_TopColor" at the top before anything else
// is drawn. The colours are read every frame, so code that writes the shared material (a theme
// cycling through a palette) changes the sky at once. When several are enabled, the one enabled
// last is drawn.
class GradientBackground final : public Component {
public:
    ~GradientBackground() override;

    Material* material() const { return material_.Get(); }
    void SetMaterial(Material* m) { material_ = Ref<Material>(m); }
    // The material's colours, white where a colour is missing.
    glm::vec4 topColor() const;
    glm::vec4 bottomColor() const;

    // The background to draw this frame; null when none is enabled or it has no material.
    static GradientBackground* Current();

    void OnEnable() override;
    void OnDisable() override;
    void VisitFields(FieldVisitor& v) override;

private:
    Ref<Material> material_;
};

} // namespace Engine

#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/RendererRegistry.h"
#include "engine/scene/Component.h"

namespace Engine {

// What every drawn thing shares: its material slots and its place in the draw order. The window's
// renderer reads this state; nothing here draws. An enabled renderer is listed in the engine's
// RendererRegistry, which is how the renderer finds it.
//
// Slot 0 is `sharedMaterial`; meshes with several parts use further slots. Materials are shared
// assets until material() (or materialAt) is asked for: then the renderer takes its own copy,
// which replaces the shared one in that slot for this renderer only.
class Renderer : public Component {
public:
    ~Renderer() override;

    // Sprites and particles with a higher order draw over those with a lower one.
    int sortingOrder = 0;

    Material* sharedMaterial() const { return sharedMaterial_.Get(); }
    void SetSharedMaterial(Material* material) { sharedMaterial_ = Ref<Material>(material); }
    // This renderer's own copy of its slot-0 material, made on the first call.
    Material* material() { return materialAt(0); }

    int materialCount() const { return 1 + static_cast<int>(extraMaterials_.size()); }
    Material* sharedMaterialAt(int slot) const;
    void SetSharedMaterialAt(int slot, Material* material);
    Material* materialAt(int slot);
    std::vector<Material*> sharedMaterials() const;
    std::vector<Material*> materials();

    void OnEnable() override;
    void OnDisable() override;
    void VisitFields(FieldVisitor& v) override;

protected:
    Renderer() = default;

private:
    const Ref<Material>& Slot(int slot) const;
    Ref<Material>& Slot(int slot) { return const_cast<Ref<Material>&>(std::as_const(*this).Slot(slot)); }

    Ref<Material> sharedMaterial_;
    std::vector<Ref<Material>> extraMaterials_;
    // Copies made by material(); they live as long as the renderer, so a pointer handed out stays
    // good even after the slot is given another material.
    std::vector<std::unique_ptr<Material>> instances_;
    RendererRegistry::Membership listing_;
};

} // namespace Engine

/*
 * Manages a renderer's material slots and its listing in the registry. Access by slot number goes
 * through Slot(), which joins the fixed slot and the extra ones into one range and throws outside
 * it.
 */
#include "engine/render/Renderer.h"

#include <stdexcept>
#include <string>

#include "engine/files/FieldVisitor.h"

namespace Engine {

// Normally OnDisable has already taken it off the list; this covers objects freed without it.
Renderer::~Renderer() { RendererRegistry::Leave(listing_); }

void Renderer::OnEnable() { RendererRegistry::Join(*this, listing_); }

void Renderer::OnDisable() { RendererRegistry::Leave(listing_); }

const Ref<Material>& Renderer::Slot(int slot) const {
    if (slot < 0 || slot >= materialCount())
        throw std::out_of_range("material slot " + std::to_string(slot) + " of " +
                                std::to_string(materialCount()));
    // Slot n above 0 is extraMaterials_[n - 1], so slot 2 reads element 1.
    return slot == 0 ? sharedMaterial_ : extraMaterials_[static_cast<size_t>(slot - 1)];
}

Material* Renderer::sharedMaterialAt(int slot) const { return const_cast<Renderer*>(this)->Slot(slot).Get(); }

void Renderer::SetSharedMaterialAt(int slot, Material* material) {
    // Setting slot 3 on a one-slot renderer resizes the extras to 3 and leaves slots 1 and 2
    // empty. A negative slot skips this and throws in Slot().
    if (slot >= materialCount()) extraMaterials_.resize(static_cast<size_t>(slot));
    Slot(slot) = Ref<Material>(material);
}

Material* Renderer::materialAt(int slot) {
    Ref<Material>& ref = Slot(slot);
    Material* current = ref.Get();
    // A slot that already holds one of this renderer's copies keeps it, so repeated calls do not
    // clone again.
    for (auto& own : instances_)
        if (own.get() == current) return current;
    // An empty slot gets a default material of its own.
    auto copy = current ? current->Clone() : std::make_unique<Material>();
    ref = Ref<Material>(copy.get());
    // Moving the unique_ptr leaves the material at its address, so the slot's Ref still points to
    // it.
    instances_.push_back(std::move(copy));
    return ref.Get();
}

std::vector<Material*> Renderer::sharedMaterials() const {
    std::vector<Material*> out;
    for (int i = 0; i < materialCount(); ++i)
        out.push_back(sharedMaterialAt(i));
    return out;
}

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    for (int i = 0; i < materialCount(); ++i)
        out.push_back(materialAt(i));
    return out;
}

void Renderer::VisitFields(FieldVisitor& v) {
    v.Field("sharedMaterial", sharedMaterial_);
    v.Field("extraMaterials", extraMaterials_);
    v.Field("sortingOrder", sortingOrder);
}

} // namespace Engine

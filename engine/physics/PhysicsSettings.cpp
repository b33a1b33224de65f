/*
 * Keeps gravity, layer names and ignored pairs, and turns the pairs into one 32-bit collision mask
 * per layer. After the fields are read, OnLoaded has to run: it checks the names and then rebuilds
 * the masks, which still reflect the old names until then.
 */
#include "engine/physics/PhysicsSettings.h"

#include "engine/core/FileError.h"
#include "engine/files/FieldVisitor.h"

namespace Engine {

void LayerPair::VisitFields(FieldVisitor& v) {
    v.Field("a", a);
    v.Field("b", b);
}

const std::vector<std::string>& PhysicsSettings::BuiltInLayerNames() {
    // A name's position is its layer's index, so the empty fourth entry keeps "Water" at 4 and
    // "UI" at 5.
    static const std::vector<std::string> names{"Default", "TransparentFX", "Ignore Raycast",
                                                "",        "Water",         "UI"};
    return names;
}

PhysicsSettings::PhysicsSettings() : layers_(BuiltInLayerNames()) { Rebuild(); }

void PhysicsSettings::VisitFields(FieldVisitor& v) {
    v.Field("gravity", gravity_);
    v.Field("layers", layers_);
    v.Field("ignoredCollisions", ignoredCollisions_);
}

void PhysicsSettings::OnLoaded() {
    const std::string file = name() + ".asset.json";
    // Rebuild shifts by a layer's index and looks up masks_ with it, so no index may pass 31.
    if (layers_.size() > kLayerCount)
        throw FileError(file, "", "layers",
                        "names " + std::to_string(layers_.size()) + " layers; there are only 32");
    // LayerIndex returns the first match, so a second layer of the same name could never be
    // reached; unnamed layers may repeat.
    for (size_t i = 0; i < layers_.size(); ++i)
        for (size_t j = i + 1; j < layers_.size(); ++j)
            if (!layers_[i].empty() && layers_[i] == layers_[j])
                throw FileError(file, "", "layers", "names layer '" + layers_[i] + "' twice");
    for (auto& pair : ignoredCollisions_)
        for (const std::string* name : {&pair.a, &pair.b})
            if (LayerIndex(*name) < 0)
                throw FileError(file, "", "ignoredCollisions", "'" + *name + "' is not a named layer");
    Rebuild();
}

std::string_view PhysicsSettings::LayerName(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
    return layers_[static_cast<size_t>(layer)];
}

int PhysicsSettings::LayerIndex(std::string_view name) const {
    // Without this, an empty name would match the first unnamed layer, 3 in the built-in list.
    if (name.empty()) return -1;
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i] == name) return static_cast<int>(i);
    return -1;
}

uint32_t PhysicsSettings::CollisionMask(int layer) const {
    if (layer < 0 || layer >= kLayerCount) return 0;
    return masks_[static_cast<size_t>(layer)];
}

void PhysicsSettings::Rebuild() {
    masks_.fill(~0u);
    for (auto& pair : ignoredCollisions_) {
        int a = LayerIndex(pair.a), b = LayerIndex(pair.b);
        if (a < 0 || b < 0) continue;
        // Both sides are cleared to keep the matrix symmetric: ignoring layers 4 and 5 clears bit
        // 5 of masks_[4] and bit 4 of masks_[5].
        masks_[static_cast<size_t>(a)] &= ~(1u << b);
        masks_[static_cast<size_t>(b)] &= ~(1u << a);
    }
}

} // namespace Engine

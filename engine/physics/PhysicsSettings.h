#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/files/Asset.h"

namespace Engine {

class FieldVisitor;

// Two layers, by name, whose objects pass through each other.
struct LayerPair {
    std::string a;
    std::string b;
    void VisitFields(FieldVisitor& v);
};

// The world's gravity and which of the 32 layers collide ("Settings/PhysicsSettings.asset.json").
// The file names the layers it uses and lists the pairs that do not collide: every pair collides
// unless listed, so a new layer needs no edit to behave like the rest.
class PhysicsSettings : public DataAsset {
public:
    static constexpr int kLayerCount = 32;

    PhysicsSettings();

    void VisitFields(FieldVisitor& v) override;
    void OnLoaded() override;

    glm::vec3 gravity() const { return gravity_; }
    // The name of a layer; empty when the layer is unnamed or out of range.
    std::string_view LayerName(int layer) const;
    // -1 when no layer has that name.
    int LayerIndex(std::string_view name) const;
    // Bit b is set when `layer` collides with layer b.
    uint32_t CollisionMask(int layer) const;
    const std::array<uint32_t, kLayerCount>& collisionMasks() const { return masks_; }

    // The names every project starts with; the lane's own layers come after them.
    static const std::vector<std::string>& BuiltInLayerNames();

private:
    void Rebuild();

    glm::vec3 gravity_{0.f, -9.81f, 0.f};
    std::vector<std::string> layers_;
    std::vector<LayerPair> ignoredCollisions_;
    std::array<uint32_t, kLayerCount> masks_{};
};

} // namespace Engine

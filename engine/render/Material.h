#pragma once
#include <map>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/files/Asset.h"
#include "engine/render/Texture2D.h"

namespace Engine {

class FieldVisitor;

// Named colour and float properties for a shader ("_OutlineColor", "_TopColor"...). A material
// file is a data asset of type "Material"; renderers share it or take their own copy.
class Material final : public DataAsset {
public:
    struct ColorProperty {
        std::string name;
        glm::vec4 value{1};
        void VisitFields(FieldVisitor& v);
    };
    struct FloatProperty {
        std::string name;
        float value = 0;
        void VisitFields(FieldVisitor& v);
    };

    Material() = default;
    // A per-renderer copy: changing it leaves the shared material alone.
    std::unique_ptr<Material> Clone() const;

    const std::string& shader() const { return shader_; }
    void SetShader(std::string s) { shader_ = std::move(s); }
    glm::vec4 color() const { return GetColor("_Color"); }
    void SetColor(const glm::vec4& c) { SetColor("_Color", c); }

    bool HasProperty(const std::string& name) const;
    glm::vec4 GetColor(const std::string& name) const;
    void SetColor(const std::string& name, const glm::vec4& value);
    float GetFloat(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    Texture2D* mainTexture() const { return mainTexture_.Get(); }
    void SetMainTexture(Texture2D* t) { mainTexture_ = Ref<Texture2D>(t); }

    void VisitFields(FieldVisitor& v) override;

private:
    std::string shader_ = "Lit";
    std::vector<ColorProperty> colors_;
    std::vector<FloatProperty> floats_;
    Ref<Texture2D> mainTexture_;
};

} // namespace Engine

/*
 * Keeps colours and floats in two separate lists that are searched by name from the front. Setters
 * overwrite the first match or append a new entry, so a name repeated in a list is read and
 * written at its first entry.
 */
#include "engine/render/Material.h"

#include "engine/files/FieldVisitor.h"

namespace Engine {

void Material::ColorProperty::VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("value", value);
}

void Material::FloatProperty::VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("value", value);
}

void Material::VisitFields(FieldVisitor& v) {
    v.Field("shader", shader_);
    v.Field("colors", colors_);
    v.Field("floats", floats_);
    v.Field("mainTexture", mainTexture_);
}

// The lists are copied by value, so setting a property on the copy leaves this material's own
// values alone.
std::unique_ptr<Material> Material::Clone() const {
    auto m = std::make_unique<Material>();
    m->SetName(name() + " (Instance)");
    m->shader_ = shader_;
    m->colors_ = colors_;
    m->floats_ = floats_;
    m->mainTexture_ = mainTexture_;
    return m;
}

// Tells a property that is missing from one that holds the default, which the getters cannot do.
bool Material::HasProperty(const std::string& name) const {
    for (auto& c : colors_)
        if (c.name == name) return true;
    for (auto& f : floats_)
        if (f.name == name) return true;
    return false;
}

// White is the neutral answer for a missing colour, since multiplying by it changes nothing.
glm::vec4 Material::GetColor(const std::string& name) const {
    for (auto& c : colors_)
        if (c.name == name) return c.value;
    return glm::vec4(1);
}

void Material::SetColor(const std::string& name, const glm::vec4& value) {
    for (auto& c : colors_)
        if (c.name == name) {
            c.value = value;
            return;
        }
    colors_.push_back({name, value});
}

float Material::GetFloat(const std::string& name) const {
    for (auto& f : floats_)
        if (f.name == name) return f.value;
    return 0;
}

void Material::SetFloat(const std::string& name, float value) {
    for (auto& f : floats_)
        if (f.name == name) {
            f.value = value;
            return;
        }
    floats_.push_back({name, value});
}

} // namespace Engine

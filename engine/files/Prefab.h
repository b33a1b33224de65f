#pragma once
#include <nlohmann/json.hpp>

#include "engine/files/Asset.h"

namespace Engine {

class GameObject;
class Transform;
class Scene;

// An object template ("Prefabs/<Name>.prefab.json"). Each instantiation builds a fresh hierarchy
// from the template's data, so references inside the template point into the new copy.
class Prefab final : public Asset {
public:
    explicit Prefab(nlohmann::json data) : data_(std::move(data)) {}
    const nlohmann::json& data() const { return data_; }

    // The root's name as the template names it.
    std::string rootName() const;

private:
    nlohmann::json data_;
};

} // namespace Engine

#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace Orvo::Extensions {

class ComponentExtension {
public:
    // Every active T on the component's object and below it, depth-first, without the first one
    // found. Nothing found gives an empty list.
    template <class T>
    static std::vector<T*> GetComponentsInChildrensWithoutParent(const Engine::Component& component) {
        std::vector<T*> all = component.gameObject().GetComponentsInChildren<T>(false);
        if (all.empty()) return {};
        return std::vector<T*>(all.begin() + 1, all.end());
    }
};

} // namespace Orvo::Extensions

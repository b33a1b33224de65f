#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace Orvo::Utility {

// A plain loader that replaces every scene with one chosen by name from the stored progress.
class SceneLoader : public Engine::Component {
public:
    std::vector<std::string> sceneNames;

    void Start() override;
    void VisitFields(Engine::FieldVisitor& v) override;
};

} // namespace Orvo::Utility

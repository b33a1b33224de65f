#pragma once
#include <string>

#include "engine/files/FieldVisitor.h"

namespace Orvo::Utility {

// A scene named by its build path ("Scenes/Level1.scene"), as the designers assign it.
class SceneReference {
public:
    const std::string& ScenePath() const { return scenePath; }
    void SetScenePath(std::string path) { scenePath = std::move(path); }
    operator const std::string&() const { return scenePath; }
    void OnBeforeSerialize() {}
    void OnAfterDeserialize() {}

    void VisitFields(Engine::FieldVisitor& v) { v.Field("scenePath", scenePath); }

private:
    std::string scenePath;
};

} // namespace Orvo::Utility

#pragma once
#include <string>

#include "engine/core/Object.h"

namespace Engine {

class FieldVisitor;

// Something loaded from the asset folder once and shared for the whole run.
class Asset : public Object {
public:
    const std::string& path() const { return path_; }

private:
    friend class AssetDatabase;
    std::string path_;
};

// An asset whose content is a typed JSON file ("*.asset.json" with a "type"); its fields are
// declared once in VisitFields.
class DataAsset : public Asset {
public:
    virtual void VisitFields(FieldVisitor& /*visitor*/) {}
    // Runs once after the fields have been read.
    virtual void OnLoaded() {}
};

} // namespace Engine

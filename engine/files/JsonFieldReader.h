#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/files/FieldVisitor.h"
#include "engine/files/JsonFile.h"

namespace Engine {

// Reads declared fields from a JSON object. Asset references load at once; references to scene
// objects are collected for the builder, which resolves them once the whole tree exists. Every
// problem is a FileError naming the file, the object path and the field.
class JsonFieldReader final : public FieldVisitor {
public:
    struct SceneRef {
        void* ref;
        const RefInfo* info;
        std::string path;
        std::string objectPath;
        std::string field;
    };

    // `sceneRefs` null: scene references are not allowed here (data assets).
    JsonFieldReader(std::string file, std::string objectPath, std::vector<SceneRef>* sceneRefs);

    template <class T> void ReadObject(T& target, const nlohmann::json& data, std::set<std::string> ignored) {
        Read([&](FieldVisitor& v) { target.VisitFields(v); }, data, std::move(ignored));
    }
    void Read(const std::function<void(FieldVisitor&)>& visit, const nlohmann::json& data,
              std::set<std::string> ignored);
    void ResolveAssetRefsOnly() {}

    void Visit(const char* name, const FieldRef& field) override;

    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const;
    // A number a float field can hold, or a FileError for the field.
    float Float(const nlohmann::json& v, const std::string& field) const;

private:
    void ReadValue(const FieldRef& field, const nlohmann::json& value, const std::string& fieldPath);

    std::string file_;
    std::string objectPath_;
    std::vector<SceneRef>* sceneRefs_;
    struct Frame {
        const nlohmann::json* data;
        std::set<std::string> seen;
        std::string prefix;
    };
    std::vector<Frame> stack_;
};

// Writes declared fields to JSON; dumps and the inspector use it.
class JsonFieldWriter final : public FieldVisitor {
public:
    explicit JsonFieldWriter(nlohmann::json& out) : out_(&out) {}
    void Visit(const char* name, const FieldRef& field) override;
    static nlohmann::json Value(const FieldRef& field);

private:
    nlohmann::json* out_;
};

} // namespace Engine

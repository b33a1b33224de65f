#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/files/Asset.h"

namespace Engine {

// Loads assets from the asset folder once and keeps them for the whole run. Paths are relative to
// the asset folder with "/" separators ("Managers/LevelManager.asset.json").
class AssetDatabase {
public:
    using Loader =
        std::function<std::unique_ptr<Asset>(const std::string& path, const std::string& fullPath)>;

    explicit AssetDatabase(std::vector<std::string> roots);
    ~AssetDatabase();

    const std::vector<std::string>& roots() const { return roots_; }
    std::string FullPath(const std::string& path) const;
    bool Exists(const std::string& path) const;

    template <class T> T* Load(const std::string& path) {
        return dynamic_cast<T*>(
            LoadAs(path, typeid(T), [](Object* o) -> Object* { return dynamic_cast<T*>(o); }));
    }
    // Loads an asset that must have the given type (or derive from it); throws FileError otherwise.
    Asset* LoadAs(const std::string& path, const std::type_info& type, Object* (*cast)(Object*));

    // Every data asset of type T in the resource folder "Resources/<folder>", in path order.
    template <class T> std::vector<T*> LoadAll(const std::string& folder) {
        std::vector<T*> out;
        for (auto& p : ListFolder("Resources/" + folder, ".asset.json"))
            if (auto* t = dynamic_cast<T*>(LoadAny(p))) out.push_back(t);
        return out;
    }
    // Files under a folder of the asset root, recursively, with the given ending, sorted.
    std::vector<std::string> ListFolder(const std::string& folder, const std::string& ending) const;

    // For assets that are not JSON data: sprites and textures from images, sounds, and the like.
    void RegisterLoader(const std::type_info& type, Loader loader);

    Asset* LoadAny(const std::string& path);
    // A data asset made in code (tests); it is owned here like a loaded one.
    template <class T> T* Adopt(std::unique_ptr<T> asset, const std::string& path) {
        auto* raw = asset.get();
        Store(std::move(asset), path);
        return raw;
    }

private:
    Asset* Store(std::unique_ptr<Asset> asset, const std::string& path);
    Asset* LoadDataAsset(const std::string& path);
    Asset* LoadAnyUnguarded(const std::string& path);
    Asset* LoadAsUnguarded(const std::string& path, const std::type_info& type, Object* (*cast)(Object*));

    std::vector<std::string> roots_;
    std::map<std::string, std::unique_ptr<Asset>> cache_;
    std::map<std::pair<std::string, std::type_index>, Asset*> typedCache_;
    std::map<std::type_index, Loader> loaders_;
};

} // namespace Engine

#include "engine/files/AssetDatabase.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/Context.h"
#include "engine/core/FileError.h"
#include "engine/core/TypeRegistry.h"
#include "engine/files/FieldVisitor.h"
#include "engine/files/JsonFieldReader.h"
#include "engine/files/Prefab.h"

namespace fs = std::filesystem;

namespace Engine {
namespace {
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The file's boundary: whatever a loader, the file system or an asset's own checks throw becomes a
// FileError that names the file.
template <class F> Asset* AtFileBoundary(const std::string& path, F&& load) {
    try {
        return load();
    } catch (const FileError&) {
        throw;
    } catch (const std::exception& e) {
        throw FileError(path, "", "", e.what());
    }
}
} // namespace

namespace detail {
Object* LoadAssetErased(const std::string& path, const std::type_info& type, Object* (*cast)(Object*)) {
    return Context::Current().Get<AssetDatabase>()->LoadAs(path, type, cast);
}
} // namespace detail

AssetDatabase::AssetDatabase(std::vector<std::string> roots) : roots_(std::move(roots)) {}
AssetDatabase::~AssetDatabase() = default;

// Paths come from files: a name the system refuses (too long, a bad character) is simply not
// there, never an exception.
// A path may name a part of a file after '#' ("Models/Wheel.glb#Tyre"); the part is the loader's
// business, the file is found as any other.
std::string AssetDatabase::FullPath(const std::string& pathAndPart) const {
    const std::string path = pathAndPart.substr(0, pathAndPart.find('#'));
    for (auto& r : roots_) {
        fs::path p = fs::path(r) / path;
        std::error_code ec;
        if (fs::exists(p, ec)) return p.string();
    }
    return (fs::path(roots_.empty() ? "." : roots_.front()) / path).string();
}

bool AssetDatabase::Exists(const std::string& path) const {
    std::error_code ec;
    return fs::exists(FullPath(path), ec);
}

std::vector<std::string> AssetDatabase::ListFolder(const std::string& folder,
                                                   const std::string& ending) const {
    std::vector<std::string> out;
    for (auto& r : roots_) {
        fs::path dir = fs::path(r) / folder;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        // A folder that cannot be read lists what could be read, so one bad entry cannot stop the game.
        for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            std::string f = it->path().generic_string();
            std::error_code entry;
            if (it->is_regular_file(entry) && EndsWith(f, ending)) {
                std::string rel = fs::relative(it->path(), r, entry).generic_string();
                if (!entry && std::find(out.begin(), out.end(), rel) == out.end()) out.push_back(rel);
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

void AssetDatabase::RegisterLoader(const std::type_info& type, Loader loader) {
    loaders_[type] = std::move(loader);
}

Asset* AssetDatabase::Store(std::unique_ptr<Asset> asset, const std::string& path) {
    asset->path_ = path;
    Asset* raw = asset.get();
    std::string key = path;
    while (cache_.count(key))
        key += "#";
    cache_[key] = std::move(asset);
    return raw;
}

Asset* AssetDatabase::LoadAny(const std::string& path) {
    return AtFileBoundary(path, [&] { return LoadAnyUnguarded(path); });
}

Asset* AssetDatabase::LoadAnyUnguarded(const std::string& path) {
    if (auto it = cache_.find(path); it != cache_.end()) return it->second.get();
    if (EndsWith(path, ".asset.json")) return LoadDataAsset(path);
    if (EndsWith(path, ".prefab.json")) {
        auto data = ReadJsonFile(FullPath(path), path);
        if (!data.is_object()) throw FileError(path, "", "", "a template must be a JSON object");
        return Store(std::make_unique<Prefab>(std::move(data)), path);
    }
    throw FileError(path, "", "", "no loader for this kind of file");
}

Asset* AssetDatabase::LoadAs(const std::string& path, const std::type_info& type, Object* (*cast)(Object*)) {
    return AtFileBoundary(path, [&] { return LoadAsUnguarded(path, type, cast); });
}

Asset* AssetDatabase::LoadAsUnguarded(const std::string& path, const std::type_info& type,
                                      Object* (*cast)(Object*)) {
    auto key = std::make_pair(path, std::type_index(type));
    if (auto it = typedCache_.find(key); it != typedCache_.end()) return it->second;
    if (!Exists(path)) throw FileError(path, "", "", "no such asset");
    Asset* asset = nullptr;
    if (auto loader = loaders_.find(type); loader != loaders_.end() && !EndsWith(path, ".asset.json")) {
        auto made = loader->second(path, FullPath(path));
        if (!made) throw FileError(path, "", "", "could not be loaded");
        asset = Store(std::move(made), path);
    } else {
        asset = LoadAnyUnguarded(path);
    }
    if (!cast(asset))
        throw FileError(path, "", "", std::string("is a ") + asset->TypeName() + ", not the type asked for");
    typedCache_[key] = asset;
    return asset;
}

Asset* AssetDatabase::LoadDataAsset(const std::string& path) {
    auto data = ReadJsonFile(FullPath(path), path);
    if (!data.is_object() || !data.contains("type") || !data["type"].is_string())
        throw FileError(path, "", "type", "a data asset needs a \"type\"");
    std::string typeName = data["type"];
    const TypeInfo* info = TypeRegistry::Find(typeName);
    if (!info || !info->createAsset)
        throw FileError(path, "", "type", "unknown data asset type '" + typeName + "'");
    auto asset = info->createAsset();
    // Known before the fields are read, so the asset's own checks can name its file.
    asset->path_ = path;
    asset->SetName(
        fs::path(path).filename().string().substr(0, fs::path(path).filename().string().find('.')));
    // Cached before its fields are read: assets that refer to each other (a cycle) then find this
    // one instead of loading it again without end.
    DataAsset* raw = asset.get();
    Store(std::move(asset), path);
    try {
        JsonFieldReader reader(path, typeName, nullptr);
        reader.ReadObject(*raw, data, {"type"});
        reader.ResolveAssetRefsOnly();
        raw->OnLoaded();
    } catch (...) {
        // A broken asset is not kept half-made; a later load fails again with the same message.
        for (auto it = typedCache_.begin(); it != typedCache_.end();)
            it = it->second == raw ? typedCache_.erase(it) : std::next(it);
        cache_.erase(path);
        try {
            throw;
        } catch (const FileError&) {
            throw;
        } catch (const std::exception& e) {
            throw FileError(path, typeName, "", e.what());
        }
    }
    return raw;
}

} // namespace Engine

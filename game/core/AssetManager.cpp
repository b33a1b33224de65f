#include "game/core/AssetManager.h"

#include "engine/core/FileError.h"

namespace {
// A key given twice is a fault of the asset file, so the error names the file and the entry that
// repeats it; the pairs read before it stay, as lookups by them already work.
template <class T, class P, class M>
void Fill(const P& pairs, M& map, const std::string& file, const std::string& field) {
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& pair = pairs[i];
        if (!map.emplace(pair.key, pair.value).second)
            throw Engine::FileError(file, "AssetManager", field + "[" + std::to_string(i) + "].key",
                                    "an item with the same key has already been added: '" + pair.key + "'");
    }
}
template <class T, class M> T* Lookup(const M& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.Get();
}
} // namespace

void AssetManager::Initialize() {
    // An asset made in code has no file; its type stands in for one.
    const std::string file = path().empty() ? std::string("AssetManager") : path();
    Fill<Engine::Sprite>(spriteData, sprites, file, "spriteData");
    Fill<Engine::Prefab>(prefabData, gameObjects, file, "prefabData");
    Fill<Engine::Material>(materialData, materials, file, "materialData");
    Fill<Engine::Texture2D>(textureData, textures, file, "textureData");
}

Engine::Sprite* AssetManager::GetSprite(const std::string& key) const {
    return Lookup<Engine::Sprite>(sprites, key);
}
Engine::Prefab* AssetManager::GetPrefab(const std::string& key) const {
    return Lookup<Engine::Prefab>(gameObjects, key);
}
Engine::Material* AssetManager::GetMaterial(const std::string& key) const {
    return Lookup<Engine::Material>(materials, key);
}
Engine::Texture2D* AssetManager::GetTexture2D(const std::string& key) const {
    return Lookup<Engine::Texture2D>(textures, key);
}

void AssetManager::VisitFields(Engine::FieldVisitor& v) {
    v.Field("spriteData", spriteData);
    v.Field("prefabData", prefabData);
    v.Field("materialData", materialData);
    v.Field("textureData", textureData);
}

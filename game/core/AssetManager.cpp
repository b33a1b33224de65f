#include "game/core/AssetManager.h"

#include <stdexcept>

namespace {
template <class T, class P, class M> void Fill(const P& pairs, M& map) {
    for (auto& pair : pairs)
        if (!map.emplace(pair.key, pair.value).second)
            throw std::runtime_error("An item with the same key has already been added. Key: " + pair.key);
}
template <class T, class M> T* Lookup(const M& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.Get();
}
} // namespace

void AssetManager::Initialize() {
    Fill<Engine::Sprite>(spriteData, sprites);
    Fill<Engine::Prefab>(prefabData, gameObjects);
    Fill<Engine::Material>(materialData, materials);
    Fill<Engine::Texture2D>(textureData, textures);
}

Engine::Sprite* AssetManager::GetSprite(const std::string& key) const { return Lookup<Engine::Sprite>(sprites, key); }
Engine::Prefab* AssetManager::GetPrefab(const std::string& key) const { return Lookup<Engine::Prefab>(gameObjects, key); }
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

#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/files/Asset.h"
#include "engine/files/Prefab.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/util/DictionaryData.h"

// Shared assets fetched by a text key: sprites, object templates, materials and textures. The
// designers fill the four lists; Initialize turns them into lookup maps once per run.
class AssetManager : public Engine::DataAsset {
public:
    void Initialize();

    Engine::Sprite* GetSprite(const std::string& key) const;
    Engine::Prefab* GetPrefab(const std::string& key) const;
    Engine::Material* GetMaterial(const std::string& key) const;
    Engine::Texture2D* GetTexture2D(const std::string& key) const;

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    template <class T> using Pairs = std::vector<Orvo::Data::DictionaryData<Engine::Ref<T>>>;
    template <class T> using Map = std::unordered_map<std::string, Engine::Ref<T>>;

    Pairs<Engine::Sprite> spriteData;
    Pairs<Engine::Prefab> prefabData;
    Pairs<Engine::Material> materialData;
    Pairs<Engine::Texture2D> textureData;
    Map<Engine::Sprite> sprites;
    Map<Engine::Prefab> gameObjects;
    Map<Engine::Material> materials;
    Map<Engine::Texture2D> textures;
};

/*
 * Gives the asset database one loader function per asset type, keyed by typeid. A sprite is built
 * on the texture of the same path, which it asks the database for, and the browser build adds a
 * loader that yields empty meshes.
 */
#include "engine/render/RenderAssets.h"

#include "engine/files/AssetDatabase.h"
#include "engine/render/GltfAssets.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace Engine {

void RegisterRenderAssetLoaders(AssetDatabase& assets) {
    assets.RegisterLoader(typeid(Texture2D),
                          [](const std::string&, const std::string& full) -> std::unique_ptr<Asset> {
                              return Texture2D::LoadPng(full);
                          });
    // The sprite loader keeps this pointer and runs after this call has returned, so the database
    // must outlive it.
    AssetDatabase* db = &assets;
    assets.RegisterLoader(typeid(Sprite),
                          [db](const std::string& path, const std::string&) -> std::unique_ptr<Asset> {
                              auto* tex = db->Load<Texture2D>(path);
                              // A texture that does not load makes the sprite null as well.
                              if (!tex) return nullptr;
                              // The rectangle spans the whole image: a 64 x 32 texture gives (0,
                              // 0, 64, 32).
                              return std::make_unique<Sprite>(
                                  tex, glm::vec4(0, 0, tex->width(), tex->height()), glm::vec2(0.5f));
                          });
}

#ifdef __EMSCRIPTEN__
// The browser build reads no glTF: a model's mesh loads empty and its renderer draws its built-in
// shape.
void RegisterModelLoaders(AssetDatabase& assets) {
    assets.RegisterLoader(typeid(Mesh),
                          [](const std::string& path, const std::string&) -> std::unique_ptr<Asset> {
                              auto mesh = std::make_unique<Mesh>();
                              mesh->SetName(path);
                              return mesh;
                          });
}
#endif

} // namespace Engine

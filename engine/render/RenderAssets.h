#pragma once

namespace Engine {

class AssetDatabase;

// Teaches the asset database to load textures and sprites from PNG files.
void RegisterRenderAssetLoaders(AssetDatabase& assets);

} // namespace Engine

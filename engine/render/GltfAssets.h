#pragma once

namespace Engine {

class AssetDatabase;

// Teaches the asset database to load a mesh of a model file: "Models/Wheel.glb#Tyre" is the glTF
// mesh named "Tyre" in that file, its pieces joined into one mesh that the renderer's own
// material draws. A file without that mesh fails the load, naming the file and the mesh. A build
// that reads no models (the browser's) loads every such mesh empty, and a MeshRenderer given an
// empty mesh draws its built-in shape instead, so the same templates serve both builds.
void RegisterModelLoaders(AssetDatabase& assets);

} // namespace Engine

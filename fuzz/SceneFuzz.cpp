// Scene files: JSON text through the scene builder, objects made live and unloaded again.
#include "fuzz/FuzzRuntime.h"

#include "engine/files/SceneBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SharedRuntime();
    Engine::Scene* scene = Engine::SceneManager::CreateScene("Fuzz");
    Fuzz::ExpectOnlyFileErrors([&] {
        auto json = Engine::JsonFile::Parse(Fuzz::Text(data, size), "Scenes/Fuzz.scene.json");
        Engine::SceneBuilder::LoadSceneJson(*scene, json, "Scenes/Fuzz.scene.json");
    });
    Engine::SceneManager::UnloadScene(scene);
    return 0;
}

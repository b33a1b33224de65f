// Object templates: JSON text as a template, one copy built into a scene that is unloaded again.
#include "fuzz/FuzzRuntime.h"

#include "engine/files/Prefab.h"
#include "engine/files/SceneBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SharedRuntime();
    Engine::Scene* scene = Engine::SceneManager::CreateScene("Fuzz");
    Fuzz::ExpectOnlyFileErrors([&] {
        auto json = Engine::JsonFile::Parse(Fuzz::Text(data, size), "Prefabs/Fuzz.prefab.json");
        if (!json.is_object()) return;
        Engine::Prefab prefab(std::move(json));
        Engine::SceneBuilder::Instantiate(prefab, nullptr, scene);
    });
    Engine::SceneManager::UnloadScene(scene);
    return 0;
}

// Binary glTF models: the input is read as a model's bytes and, when it loads, built into objects
// as a template's mesh would be, so the node walk runs over whatever graph the input holds.
#include <string>

#include "fuzz/FuzzRuntime.h"

#include "engine/render/GltfModel.h"
#include "engine/scene/Objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SharedRuntime();
    std::string error;
    auto model = Engine::GltfModel::Parse({data, size}, "Fuzz.glb", error);
    if (!model) {
        // A refused model says which file it was.
        if (error.rfind("Fuzz.glb: ", 0) != 0) std::abort();
        return 0;
    }
    Engine::Objects::DestroyImmediate(model->Instantiate("Fuzz"));
    return 0;
}

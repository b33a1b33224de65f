// Input scripts (--input): JSON text through the scripted feed's reader.
#include "fuzz/FuzzRuntime.h"

#include "engine/input/ScriptedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::ExpectOnlyFileErrors([&] {
        auto json = Engine::JsonFile::Parse(Fuzz::Text(data, size), "Input/Fuzz.json");
        auto script = Engine::ScriptedInput::FromJson(json, "Input/Fuzz.json");
        // The feed promises frame order; a reader that broke it would replay a finger wrongly.
        for (size_t i = 1; i < script.events().size(); ++i)
            if (script.events()[i].frame < script.events()[i - 1].frame) std::abort();
    });
    return 0;
}

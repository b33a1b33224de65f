// Data assets: the input is written as an asset file and loaded through an asset database of its
// own, so every input is read afresh; the assets it names come from the real asset folder.
#include <fstream>

#include "fuzz/FuzzRuntime.h"

#include "engine/files/AssetDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SharedRuntime();
    const auto& folder = Fuzz::ScratchFolder();
    {
        std::ofstream out(folder / "Fuzz.asset.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Engine::AssetDatabase assets({folder.string()});
    Fuzz::ExpectOnlyFileErrors([&] { assets.LoadAny("Fuzz.asset.json"); });
    return 0;
}

// The stored play order: any text reads as a play order of valid indexes or as none, never throws.
#include <cstdlib>

#include "fuzz/FuzzRuntime.h"

#include "game/levels/LevelList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto list = Orvo::Managers::Scene::LevelList::FromJson(Fuzz::Text(data, size));
    if (!list) return 0;
    for (int index : list->levels)
        if (index < 0) std::abort();
    // What was read is written back in the same form and reads the same.
    auto again = Orvo::Managers::Scene::LevelList::FromJson(list->ToJson());
    if (!again || again->levels != list->levels) std::abort();
    return 0;
}

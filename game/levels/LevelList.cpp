/*
 * Converts a play order to JSON text and back, rejecting the whole text if a single entry is
 * unfit.
 */
#include "game/levels/LevelList.h"

#include <nlohmann/json.hpp>

namespace Orvo::Managers::Scene {

std::string LevelList::ToJson() const { return nlohmann::json{{"levels", levels}}.dump(); }

std::optional<LevelList> LevelList::FromJson(const std::string& text) {
    // With exceptions switched off, broken text comes back as a discarded value instead of a
    // throw.
    nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
    if (data.is_discarded() || !data.is_object() || !data.contains("levels") || !data["levels"].is_array())
        return std::nullopt;
    LevelList list;
    for (auto& v : data["levels"]) {
        if (!v.is_number_integer()) return std::nullopt;
        int64_t index = v.get<int64_t>();
        // Checked as 64 bits, before the cast to int could change the value.
        if (index < 0 || index > INT32_MAX) return std::nullopt;
        list.levels.push_back(static_cast<int>(index));
    }
    return list;
}

} // namespace Orvo::Managers::Scene

#pragma once
#include <optional>
#include <string>
#include <vector>

namespace Orvo::Managers::Scene {

// The play order: level indexes in the order they are played. Stored as {"levels":[...]}.
class LevelList {
public:
    std::vector<int> levels;

    std::string ToJson() const;
    // Empty when the text is not a play order of the stored form (broken JSON, another shape, a
    // negative index): stored data is never trusted to be well formed.
    static std::optional<LevelList> FromJson(const std::string& text);
};

} // namespace Orvo::Managers::Scene

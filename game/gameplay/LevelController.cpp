#include "game/gameplay/LevelController.h"

#include <string>

#include "engine/files/FieldVisitor.h"
#include "engine/prefs/Preferences.h"
#include "game/gameplay/SceneDataReport.h"

namespace Orvo::Tidewick {

void LevelController::VisitFields(Engine::FieldVisitor& v) { v.Field("levels", levels); }

// Runs before any first frame, so the round reads the chosen layout's target.
void LevelController::Awake() {
    if (levels.empty()) {
        SceneDataReport::Reject(*this, "levels", "a level scene needs at least one layout");
        return;
    }
    // A layout asking for no big object (or fewer) would be won before its first round, and the
    // next level would load at once, level after level; every layout is held to one at least.
    for (const auto& each : levels)
        if (Engine::GameObject* layout = each.Get())
            if (const auto* info = layout->GetComponent<Tidewick::LevelInfo>();
                info && info->BigObjectCount < 1) {
                SceneDataReport::Reject(*info, "BigObjectCount",
                                        "a layout asks for at least 1 big object, not " +
                                            std::to_string(info->BigObjectCount));
                return;
            }
    const int count = static_cast<int>(levels.size());
    // The stored progress only grows from 0; a hand-edited negative value still picks a layout.
    const int n = Engine::Preferences::GetInt("Level", 0);
    const int i = (n % count + count) % count;
    Engine::GameObject* layout = levels[static_cast<size_t>(i)].Get();
    if (!layout) {
        SceneDataReport::Reject(*this, "levels", "layout " + std::to_string(i) + " is empty");
        return;
    }
    layout->SetActive(true);
    LevelInfo = layout->GetComponent<Tidewick::LevelInfo>();
    if (!LevelInfo)
        SceneDataReport::Reject(
            *this, "levels", "layout " + std::to_string(i) + " ('" + layout->name() + "') has no LevelInfo");
}

} // namespace Orvo::Tidewick

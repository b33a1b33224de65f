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

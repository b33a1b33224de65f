#pragma once
#include "engine/core/Ref.h"
#include "game/ui/LooneyToonsScript.h"
#include "game/ui/PanelManager.h"

namespace Orvo::Managers::Menu {

// The screen transition between levels. Its appear time is how long the circle takes to close,
// its disappear time how long it takes to open.
class LoadingPanel : public PanelManager {
public:
    // The flag of a LoadSceneStart record says whether the closed circle finishes the level (true)
    // or restarts it; any other record counts as a restart.
    void Appear(Events::EventArgs* args) override;
    void Disappear() override;
    void Close();

    LooneyToonsScript* Transition() const { return looneyToons.Get(); }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Ref<LooneyToonsScript> looneyToons;
};

} // namespace Orvo::Managers::Menu

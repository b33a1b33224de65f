#pragma once
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "engine/ui/CanvasGroup.h"
#include "game/core/EventArgs.h"

namespace Orvo::Managers::Menu {

// The base of every panel: fades its own canvas group in and out. Interactivity only changes at
// the ends of a fade, so a panel fading out stays clickable until it is fully transparent.
class PanelManager : public Engine::Component {
public:
    virtual void Initialize();
    virtual void Appear(Events::EventArgs* eventArgs);
    virtual void Disappear();

    Engine::CanvasGroup* canvasGroupComponent() const { return canvasGroup.Get(); }
    float AppearTime() const { return appearTime; }
    float DisappearTime() const { return disappearTime; }

    void VisitFields(Engine::FieldVisitor& v) override;

protected:
    Engine::Ref<Engine::CanvasGroup> canvasGroup;
    float appearTime = 0.3f;
    float disappearTime = 0.3f;
    Engine::RoutineHandle appearDisappearCoroutine;

private:
    void Restart(Engine::Routine routine);
    Engine::Routine AppearRoutine();
    Engine::Routine DisappearRoutine();
};

} // namespace Orvo::Managers::Menu

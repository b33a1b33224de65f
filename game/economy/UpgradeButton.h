#pragma once
#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/core/EventArgs.h"
#include "game/economy/UpgradeItemData.h"

namespace Orvo::GameMechanics::IncrementalIdle {

// The button that buys the next level of one track. It looks inactive while the money held
// does not cover the price or the track is at its top level.
class UpgradeButton : public Engine::Component {
public:
    void Initialize();
    void SetupUI();
    void UpdateButton() { SetupUI(); }
    // The click action.
    void Upgrade();

    UpgradeItemData* Item() const { return item.Get(); }
    Engine::Text* PriceText() const { return price.Get(); }
    Engine::Text* LevelText() const { return level.Get(); }
    // Why the button is greyed ("NEED 40 MORE", "TOP LEVEL"), empty while it can buy.
    Engine::Text* StatusText() const { return status.Get(); }
    Engine::CanvasGroup* Group() const { return group.Get(); }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void Refresh(Managers::Events::EventArgs* args);

    Engine::Ref<UpgradeItemData> item;
    glm::vec2 punch{0.2f, 0.2f};
    int punchVibrato = 6;
    float punchDuration = 0.3f;
    float inactiveAlpha = 0.5f;
    Engine::Ref<Engine::Text> level;
    Engine::Ref<Engine::Text> price;
    // Optional: the reason for a greyed button, and the coin beside the price (hidden at the top
    // level, where there is no price).
    Engine::Ref<Engine::Text> status;
    Engine::Ref<Engine::GameObject> priceCoin;
    Engine::Ref<Engine::CanvasGroup> group;
    Engine::Tween punchTween;
};

} // namespace Orvo::GameMechanics::IncrementalIdle

#include "game/economy/UpgradeButton.h"

#include <string>

#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tweens.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"

namespace Orvo::GameMechanics::IncrementalIdle {

using Managers::MainManager;
using Managers::Events::EventListener;

void UpgradeButton::VisitFields(Engine::FieldVisitor& v) {
    v.Field("item", item);
    v.Field("punch", punch);
    v.Field("punchVibrato", punchVibrato);
    v.Field("punchDuration", punchDuration);
    v.Field("inactiveAlpha", inactiveAlpha);
    v.Field("level", level);
    v.Field("price", price);
    v.Field("status", status);
    v.Field("priceCoin", priceCoin);
}

void UpgradeButton::Initialize() {
    group = Engine::Ref<Engine::CanvasGroup>(GetComponent<Engine::CanvasGroup>());
    // The panel initialises its buttons several times per level, for the whole run; one
    // registration per event is all a refresh needs, and more would only pile up. Earnings
    // refresh too: the catch's money lands after the refresh that follows each reel-in, and a
    // button that can be afforded must not look locked until the next cast.
    auto* bus = MainManager::Instance()->EventManager();
    auto refresh = EventListener::Of<&UpgradeButton::Refresh>(this);
    for (EventTypes type : {EventTypes::LevelLoaded, EventTypes::CurrencySpent, EventTypes::CurrencyEarned}) {
        bus->Unregister(type, refresh);
        bus->Register(type, refresh, false);
    }
    SetupUI();
}

void UpgradeButton::Refresh(Managers::Events::EventArgs*) { SetupUI(); }

void UpgradeButton::SetupUI() {
    int held = UpgradeItemData::MoneyHeld();
    bool belowMax = item->currentLevel < item->maxLevel;
    bool canBuy = held >= item->CurrentPrice() && belowMax;
    if (group) {
        group->interactable = canBuy;
        group->SetAlpha(canBuy ? 1.f : inactiveAlpha);
    }
    if (level) level->text = std::to_string(item->currentLevel);
    if (price) price->text = belowMax ? std::to_string(item->CurrentPrice()) : "Max";
    if (priceCoin) priceCoin->SetActive(belowMax);
    if (status)
        status->text = !belowMax ? "TOP LEVEL"
                       : canBuy  ? ""
                                 : "NEED " + std::to_string(item->CurrentPrice() - held) + " MORE";
}

void UpgradeButton::Upgrade() {
    if (!item->Upgrade()) return;
    if (punchTween.IsActive()) punchTween.Kill(true);
    punchTween = Engine::Tweens::PunchScale(transform(), glm::vec3(punch.x, punch.y, 0), punchDuration,
                                            punchVibrato, 1.f);
    SetupUI();
}

} // namespace Orvo::GameMechanics::IncrementalIdle

#include "game/economy/CurrencyElement.h"

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/economy/CurrencyManager.h"
#include "game/pooling/PoolingManager.h"

namespace Orvo::Managers::Currencies {
namespace {

// A UI object is placed by its anchored position, not by its transform: find the anchored
// position that puts its pivot on the given screen pixel under its present parent.
void PlaceAtScreenPoint(Engine::RectTransform& rect, glm::vec2 screen) {
    auto pivotOnScreen = [&] {
        Engine::Rect r = rect.ScreenRect();
        return r.position + rect.pivot * r.size;
    };
    rect.anchoredPosition = glm::vec2(0);
    glm::vec2 origin = pivotOnScreen();
    rect.anchoredPosition = glm::vec2(1);
    glm::vec2 perUnit = pivotOnScreen() - origin;
    rect.anchoredPosition = glm::vec2(perUnit.x != 0 ? (screen.x - origin.x) / perUnit.x : 0,
                                      perUnit.y != 0 ? (screen.y - origin.y) / perUnit.y : 0);
}

} // namespace

void CurrencyElement::VisitFields(Engine::FieldVisitor& v) {
    v.Field("elementId", elementId);
    v.Field("increasingAmount", increasingAmount);
    v.Field("collected", collected);
}

void CurrencyElement::Awake() {
    meshRenderer = Engine::Ref<Engine::MeshRenderer>(GetComponent<Engine::MeshRenderer>());
}

void CurrencyElement::OnTriggerEnter(Engine::Collider&) { Fly(); }

void CurrencyElement::Fly() {
    if (collected) return;
    collected = true;

    const int id = elementId;
    const int amount = increasingAmount;
    auto* pool = MainManager::Instance()->PoolingManager();
    Engine::GameObject* icon = pool ? pool->GetGameObjectById(PoolID::Currency) : nullptr;
    auto* image = icon ? icon->GetComponentInChildren<Engine::Image>() : nullptr;
    if (!image) {
        // Nothing to fly with: the pickup still pays, only without its flight, and the copy it
        // was handed goes straight back.
        Engine::Log::Warning("CurrencyElement '" + gameObject().name() +
                             "': the Currency pool has no icon image");
        if (icon) icon->SetActive(false);
        Events::EventRunner::EarnCurrency(id, amount, false);
    } else {
        auto* registry = MainManager::Instance()->CurrencyManager();
        if (auto* currency = registry ? registry->GetCurrency(id) : nullptr)
            image->sprite = currency->currencyImage;
        // The pooled copy is what flies and what is switched off on arrival, wherever on it the
        // image sits: only the copy itself finds its way back to the pool.
        Engine::Transform& flying = icon->transform();
        if (auto* wallet = registry ? registry->WalletWidget(id) : nullptr) flying.SetParent(wallet, true);

        Engine::Tween flight;
        if (auto* rect = icon->GetComponent<Engine::RectTransform>()) {
            if (auto* camera = Engine::Camera::main())
                PlaceAtScreenPoint(*rect, glm::vec2(camera->WorldToScreenPoint(transform().position())));
            Engine::Ref<Engine::RectTransform> target(rect);
            flight = Engine::Tweens::To(
                         [target] { return target ? glm::vec3(target->anchoredPosition, 0) : glm::vec3(0); },
                         [target](const glm::vec3& p) {
                             if (target) target->anchoredPosition = glm::vec2(p);
                         },
                         glm::vec3(0), kFlightTime)
                         .SetLink(rect);
        } else {
            flight = Engine::Tweens::LocalMove(flying, glm::vec3(0), kFlightTime);
        }
        Engine::Ref<Engine::GameObject> flyingObject(icon);
        flight.OnComplete([flyingObject, id, amount] {
            Events::EventRunner::EarnCurrency(id, amount, false);
            if (auto* go = flyingObject.Get()) go->SetActive(false);
        });
    }

    if (auto* renderer = meshRenderer.Get()) renderer->SetEnabled(false);
    gameObject().SetActive(false);
}

} // namespace Orvo::Managers::Currencies

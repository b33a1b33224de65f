#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "game/core/EventArgs.h"

namespace Engine {
class FieldVisitor;
}

namespace Orvo::Managers::Currencies {

// One currency of the registry: its icon and sign for the HUD and the amount held. Every change
// is written through to the store at once, so a killed run keeps what was earned.
class Currency {
public:
    Engine::Ref<Engine::Sprite> currencyImage;
    std::string currencySign;
    int currencyAmount = 0;
    // Level-scoped: never loaded from the store, and back to 0 at every level load.
    bool resetOnLevelChange = false;

    int CurrencyId() const { return currencyId; }

    void Initialize(int cId);
    void Reset(Events::EventArgs* args);
    void Earn(int earningsAmount);
    void Spend(int spentAmount);
    void SetPlayerPref();

    // The store key of this currency: "Currency" and its index.
    std::string PrefKey() const;

    void VisitFields(Engine::FieldVisitor& v);

private:
    int currencyId = 0;
};

} // namespace Orvo::Managers::Currencies

#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/files/Asset.h"
#include "engine/scene/Transform.h"
#include "game/economy/Currency.h"

namespace Orvo::Managers {

// The currency registry. Entry i of `currencies` is currency i everywhere in the game; currency 0
// is the money. Amounts change only through CurrencyEarned and CurrencySpent on the bus, and the
// registry registers first, so every later listener already sees the new amount.
class CurrencyManager : public Engine::DataAsset {
public:
    std::vector<Currencies::Currency> currencies;

    void Initialize();
    void EarnMoney(Events::EventArgs* eventArgs);
    void SpendMoney(Events::EventArgs* eventArgs);

    // Null for an identifier outside the registry.
    Currencies::Currency* GetCurrency(int currencyId);

    // The HUD widget that shows a currency, where its flying pickups land. The game panel tells
    // the registry as it builds its wallet widgets; null until then.
    void SetWalletWidget(int currencyId, Engine::Transform* widget);
    Engine::Transform* WalletWidget(int currencyId) const;

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Currencies::Currency* CurrencyFor(Events::EventArgs* eventArgs, const char* what, int& amount);

    std::vector<Engine::Ref<Engine::Transform>> walletWidgets;
};

} // namespace Orvo::Managers

/*
 * Connects currency events on the bus to the balances they change. An earn or spend event arrives
 * as a general record, CurrencyFor checks its type and finds the currency, and that currency then
 * changes and stores its own amount. A second list, indexed by the same identifiers, holds the HUD
 * widgets and may be shorter than the currency list.
 */
#include "game/economy/CurrencyManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"

namespace Orvo::Managers {

using Events::EventListener;

void CurrencyManager::VisitFields(Engine::FieldVisitor& v) { v.Field("currencies", currencies); }

// Needs the MainManager's event bus to exist, since both this registry and its level-scoped
// currencies subscribe to it.
void CurrencyManager::Initialize() {
    auto* bus = MainManager::Instance()->EventManager();
    bus->Register(EventTypes::CurrencyEarned, EventListener::Of<&CurrencyManager::EarnMoney>(this), false);
    bus->Register(EventTypes::CurrencySpent, EventListener::Of<&CurrencyManager::SpendMoney>(this), false);
    // The position becomes the identifier and so the store key: entry 2 is kept under "Currency2".
    // Reordering the list would hand players' saved amounts to other currencies. Level-scoped
    // entries also subscribe with their own address, so the vector must not grow or move after
    // this.
    for (size_t i = 0; i < currencies.size(); ++i)
        currencies[i].Initialize(static_cast<int>(i));
}

Currencies::Currency* CurrencyManager::GetCurrency(int currencyId) {
    if (currencyId < 0 || static_cast<size_t>(currencyId) >= currencies.size()) return nullptr;
    return &currencies[static_cast<size_t>(currencyId)];
}

// A record of another type, or an identifier the registry does not have, is a caller's mistake;
// it is logged and changes nothing rather than touching memory outside the registry.
Currencies::Currency* CurrencyManager::CurrencyFor(Events::EventArgs* eventArgs, const char* what,
                                                   int& amount) {
    // A null record also gives null here, so it takes the same logged path as a record of the
    // wrong type.
    auto* args = dynamic_cast<Events::CurrencyArgs*>(eventArgs);
    if (!args) {
        Engine::Log::Error(std::string(what) + " was raised without a CurrencyArgs record");
        return nullptr;
    }
    auto* currency = GetCurrency(args->currencyId);
    if (!currency)
        Engine::Log::Error(std::string(what) + " names currency " + std::to_string(args->currencyId) +
                           ", which the registry does not have");
    // Written even when the currency was not found; callers may use the amount only after checking
    // the returned pointer.
    amount = args->changeAmount;
    return currency;
}

void CurrencyManager::EarnMoney(Events::EventArgs* eventArgs) {
    int amount = 0;
    if (auto* currency = CurrencyFor(eventArgs, "CurrencyEarned", amount)) currency->Earn(amount);
}

void CurrencyManager::SpendMoney(Events::EventArgs* eventArgs) {
    int amount = 0;
    if (auto* currency = CurrencyFor(eventArgs, "CurrencySpent", amount)) currency->Spend(amount);
}

void CurrencyManager::SetWalletWidget(int currencyId, Engine::Transform* widget) {
    if (currencyId < 0) return;
    // Widgets may come in any order: identifier 2 on an empty list grows it to three entries,
    // leaving 0 and 1 null until they are set.
    if (static_cast<size_t>(currencyId) >= walletWidgets.size())
        walletWidgets.resize(static_cast<size_t>(currencyId) + 1);
    walletWidgets[static_cast<size_t>(currencyId)] = Engine::Ref<Engine::Transform>(widget);
}

Engine::Transform* CurrencyManager::WalletWidget(int currencyId) const {
    if (currencyId < 0 || static_cast<size_t>(currencyId) >= walletWidgets.size()) return nullptr;
    return walletWidgets[static_cast<size_t>(currencyId)].Get();
}

} // namespace Orvo::Managers

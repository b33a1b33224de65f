#pragma once
#include "game/core/EventArgs.h"

namespace Orvo::Managers::Events {

// Raisers that build the right record and raise it on the main manager's bus.
class EventRunner {
public:
    static void LevelStart();
    // The start tap's LevelStart, carrying the world point the cast aims at.
    static void LevelStart(const glm::vec3& aim);
    static void LevelFail();
    static void LevelSuccess();
    static void LevelFinish();
    static void LevelRestart();
    static void LoadSceneStart(bool levelFinish);
    static void LoadSceneFinish();
    static void ChangeVibMode(bool vibModeOn);
    static void EarnCurrency(int currencyId, int amount, bool addIncrementally);
    // Raises CurrencySpent only when the currency holds at least `amount` (spending all of it is
    // allowed); returns whether it did. An identifier the registry does not have is refused too.
    static bool SpendCurrency(int currencyId, int amount, bool incremental);
    static void Stationary(Vector3Args* args);
    static void HoldStart(Vector3Args* args);
    static void HoldFinish(Vector3Args* args);
};

} // namespace Orvo::Managers::Events

/*
 * Numbers the bus events from 0 without gaps, because EventManager uses the value directly as the
 * index of a listener chain.
 */
#pragma once
#include "engine/files/EnumTraits.h"

// The events of the game's bus. The values are fixed: stored data and wiring use them.
enum class EventTypes : int {
    LevelStart = 0,
    LevelFail = 1,
    LevelSuccess = 2,
    LevelFinish = 3,
    LevelRestart = 4,
    LoadSceneStart = 5,
    LoadSceneFinish = 6,
    ProgressChange = 7,
    VibrationChange = 8,
    CurrencyEarned = 9,
    CurrencySpent = 10,
    BoughtItem = 11,
    LevelLoaded = 12,
    OnStationary = 13,
    OnHoldStart = 14,
    OnHoldFinish = 15,
};
// Sizes the chain array, so it must be the highest value plus one: OnHoldFinish is 15, hence 16. A
// further event needs this raised too.
inline constexpr int kEventTypeCount = 16;

ENGINE_ENUM(EventTypes, {"LevelStart", 0}, {"LevelFail", 1}, {"LevelSuccess", 2}, {"LevelFinish", 3},
            {"LevelRestart", 4}, {"LoadSceneStart", 5}, {"LoadSceneFinish", 6}, {"ProgressChange", 7},
            {"VibrationChange", 8}, {"CurrencyEarned", 9}, {"CurrencySpent", 10}, {"BoughtItem", 11},
            {"LevelLoaded", 12}, {"OnStationary", 13}, {"OnHoldStart", 14}, {"OnHoldFinish", 15})

#pragma once
#include <cstdint>

#include "engine/files/EnumTraits.h"

// The game's sounds. Entry i of the audio table is the sound whose value is i.
// Click is a button's press and Win the won level's jingle.
enum class AudioID : int32_t {
    Fly = 0,
    Coin = 1,
    WaterBlob = 2,
    PullRoad = 3,
    Update = 4,
    Click = 5,
    Win = 6
};

inline constexpr int kAudioIDCount = 7;

ENGINE_ENUM(AudioID, {"Fly", 0}, {"Coin", 1}, {"WaterBlob", 2}, {"PullRoad", 3}, {"Update", 4}, {"Click", 5},
            {"Win", 6})

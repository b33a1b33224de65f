#pragma once
#include <cstdint>

#include "engine/files/EnumTraits.h"

// The game's sounds. Entry i of the audio table is the sound whose value is i.
enum class AudioID : int32_t { Fly = 0, Coin = 1, WaterBlob = 2, PullRoad = 3, Update = 4 };

inline constexpr int kAudioIDCount = 5;

ENGINE_ENUM(AudioID, {"Fly", 0}, {"Coin", 1}, {"WaterBlob", 2}, {"PullRoad", 3}, {"Update", 4})

#pragma once
#include <cstdint>
#include <string>

#include "engine/files/EnumTraits.h"

// The pools. Entry i of the pooling data describes the pool whose value is i.
enum class PoolID : int32_t { Currency = 0, WaterSplash = 1, Coin = 2 };

ENGINE_ENUM(PoolID, {"Currency", 0}, {"WaterSplash", 1}, {"Coin", 2})

// The member name ("WaterSplash"), which a pool entry's poolName must equal; the number in
// decimal for a value that names no member.
inline std::string PoolIDName(PoolID id) {
    if (auto* name = Engine::EnumInfoFor<PoolID>()->NameOf(static_cast<int>(id))) return std::string(*name);
    return std::to_string(static_cast<int>(id));
}

#pragma once
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Random.h"

namespace Orvo::Extensions {

class ListExtension {
public:
    // Removes the first occurrence, if any, and hands the value back either way.
    template <class T> static T Orvo_Remove(std::vector<T>& list, const T& objToRemove) {
        auto it = std::find(list.begin(), list.end(), objToRemove);
        if (it != list.end()) list.erase(it);
        return objToRemove;
    }

    // Fisher-Yates from the end, drawing from the game's one random source; an entry may stay
    // where it is.
    template <class T> static std::vector<T>& Shuffle(std::vector<T>& list) {
        int n = static_cast<int>(list.size());
        while (n > 1) {
            int k = Engine::Random::Range(0, n);
            --n;
            Swap(list, n, k);
        }
        return list;
    }

    template <class T> static void Swap(std::vector<T>& list, int indexA, int indexB) {
        std::swap(list.at(static_cast<size_t>(indexA)), list.at(static_cast<size_t>(indexB)));
    }
};

} // namespace Orvo::Extensions

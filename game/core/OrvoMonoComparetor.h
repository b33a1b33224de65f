#pragma once
#include "game/core/OrvoMonoBehaviour.h"

namespace Orvo::Managers::Game {

// Orders per-level components by priority, lowest first.
class OrvoMonoComparetor {
public:
    int Compare(const OrvoMonoBehaviour* x, const OrvoMonoBehaviour* y) const {
        if (x->priorityLevel > y->priorityLevel) return 1;
        if (x->priorityLevel < y->priorityLevel) return -1;
        return 0;
    }
};

} // namespace Orvo::Managers::Game

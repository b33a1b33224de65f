#include "game/util/Delayer.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/timers/Observable.h"

namespace Orvo::Utility {

bool Delayer::IsCancelled(int id) {
    return std::find(cancelledDelays.begin(), cancelledDelays.end(), id) != cancelledDelays.end();
}

void Delayer::Finish(int id, const std::function<void()>& action) {
    auto it = std::find(cancelledDelays.begin(), cancelledDelays.end(), id);
    if (it != cancelledDelays.end()) {
        cancelledDelays.erase(it);
        return;
    }
    if (action) action();
}

int Delayer::Delay(float duration, std::function<void()> action) {
    int id;
    do
        id = Engine::Random::Range(0, INT_MAX);
    while (IsCancelled(id));
    double end = Engine::Time::time() + static_cast<double>(duration);
    if (Engine::Time::time() >= end) {
        // The delay runs on its own even when it is due at once: a failing action is reported
        // like one that fails later, and does not reach the caller of Delay.
        try {
            Finish(id, action);
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("Exception in a delayed action: ") + e.what());
        }
        return id;
    }
    // Tested once per frame on the main thread, against scaled game time, so a paused game
    // pauses its delays too.
    auto sub = std::make_shared<Engine::Subscription>();
    *sub = Engine::Observable::EveryUpdate().Subscribe([id, end, action = std::move(action), sub](int64_t) {
        if (Engine::Time::time() < end) return;
        sub->Dispose();
        Finish(id, action);
    });
    return id;
}

void Delayer::CancelDelay(int delayId) {
    if (!IsCancelled(delayId)) cancelledDelays.push_back(delayId);
}

} // namespace Orvo::Utility

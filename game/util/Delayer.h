#pragma once
#include <functional>
#include <vector>

namespace Orvo::Utility {

// Cancellable one-shot delays on game time, named by a random integer handle.
class Delayer {
public:
    // With a duration of zero or less the action runs before the handle is returned.
    static int Delay(float duration, std::function<void()> action);
    // Marks the handle; the delay skips its action when it comes due and clears the mark. A mark
    // for a delay that already ran (or never existed) stays, and that handle is never issued again.
    static void CancelDelay(int delayId);
    static const std::vector<int>& CancelledDelays() { return cancelledDelays; }

private:
    static bool IsCancelled(int id);
    static void Finish(int id, const std::function<void()>& action);
    inline static std::vector<int> cancelledDelays;
};

} // namespace Orvo::Utility

#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace Engine {

class Object;

// Runs the routines and the delayed method calls of every component (any object that owns them). Routines
// resume in the order they were started.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();

    RoutineHandle Start(Object* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(const Object* owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t RunningCount() const;

    void Invoke(Object* owner, const std::string& method, double at);
    void CancelInvokes(const Object* owner);
    bool IsInvoking(const Object* owner, const std::string& method) const;

    // Frame-loop entry points.
    void ResumeFrame(double gameTime, double realTime);
    void ResumeEndOfFrame();
    void ResumeFixed();

private:
    struct Entry {
        uint64_t id;
        Ref<Object> owner;
        Routine::Handle handle;
        int64_t suspendFrame = 0;
        bool stopped = false;
    };
    struct PendingInvoke {
        Ref<Object> owner;
        std::string method;
        double at;
    };

    // Resumes one entry; returns false when the routine has ended (finished, failed or stopped).
    bool Resume(Entry& e);
    void Compact();
    template <class Pred> void ResumeWhere(Pred pred);
    bool IsResuming(uint64_t id) const;
    // Ends the routine now, or, if it is on the stack, when it next waits.
    void End(Entry& e);

    std::vector<Entry> entries_;
    std::vector<PendingInvoke> invokes_;
    // The invokes due this frame, taken out of invokes_ before any runs; kept to keep its capacity.
    std::vector<PendingInvoke> due_;
    uint64_t nextId_ = 1;
    // Routines being resumed right now, innermost last: a routine may start another, which may
    // stop the first while the first is still on the stack.
    std::vector<uint64_t> resuming_;
    int depth_ = 0;
};

} // namespace Engine

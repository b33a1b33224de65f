/*
 * Runs coroutines and delayed method calls for the frame loop, and pools the memory the coroutine
 * frames live in. Start runs a routine at once up to its first wait; ResumeFrame, ResumeFixed and
 * ResumeEndOfFrame then go through the entries and resume those whose wait they serve. Routines
 * may start or stop others while they run, so ended entries only lose their handle, and Compact
 * removes them once depth_ is back to 0. Delayed calls are kept in a list of their own, which
 * ResumeFrame handles after the routines.
 */
#include "engine/routines/RoutineScheduler.h"

#include <algorithm>
#include <new>

#include "engine/core/Context.h"
#include "engine/core/HookCall.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

namespace detail {
double CurrentGameTime() { return Context::Current().clock().time; }
double CurrentRealTime() { return Context::Current().clock().unscaledTime; }

namespace {
// Frames are pooled in steps of 64 bytes up to 4 KB; a bigger one is rare enough to allocate.
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kPooledSizes = 64;
// The first frame a thread asks for stocks every size up to 1 KB with a few frames, so that the
// first routines of a level (its first cast, its first pulse) find theirs made.
constexpr std::size_t kStockedSizes = 16;
// The stock costs 4 * 64 * (1 + 2 + ... + 16) = 34,816 bytes for each thread that uses routines.
constexpr int kStockPerSize = 4;

// The link is written into the freed block itself, so the lists need no memory of their own; even
// the smallest block, 64 bytes, has room for it.
struct FreeFrame {
    FreeFrame* next;
};

// Per thread, so runtimes on different threads never share a list; a frame freed on another
// thread than it was made on only moves to that thread's list. Held frames go with the thread.
struct FreeLists {
    FreeFrame* heads[kPooledSizes] = {};
    FreeLists() {
        for (std::size_t sizeClass = 0; sizeClass < kStockedSizes; ++sizeClass)
            for (int i = 0; i < kStockPerSize; ++i)
                heads[sizeClass] =
                    ::new (::operator new((sizeClass + 1) * kFrameGrain)) FreeFrame{heads[sizeClass]};
    }
    FreeLists(const FreeLists&) = delete;
    FreeLists& operator=(const FreeLists&) = delete;
    ~FreeLists() {
        for (FreeFrame*& head : heads)
            while (FreeFrame* frame = head) {
                head = frame->next;
                ::operator delete(frame);
            }
    }
};

FreeFrame*& FreeList(std::size_t sizeClass) {
    thread_local FreeLists lists;
    return lists.heads[sizeClass];
}

// Sizes 1 to 64 give class 0, 65 gives 1 and 4096 gives 63, the last pooled one; 4097 gives 64,
// which both callers treat as unpooled.
std::size_t SizeClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain - 1; }
} // namespace

void* AllocateRoutineFrame(std::size_t size) {
    const std::size_t sizeClass = SizeClass(size);
    if (sizeClass >= kPooledSizes) return ::operator new(size);
    FreeFrame*& head = FreeList(sizeClass);
    if (FreeFrame* frame = head) {
        head = frame->next;
        return frame;
    }
    // Allocated at the full size of its class, since the block may later serve any frame of that
    // class: a request for 70 bytes gets 128.
    return ::operator new((sizeClass + 1) * kFrameGrain);
}

// The size must be the one the frame was allocated with, as it alone decides which list the block
// joins, or whether it goes back to the heap.
void FreeRoutineFrame(void* frame, std::size_t size) noexcept {
    const std::size_t sizeClass = SizeClass(size);
    if (sizeClass >= kPooledSizes) return ::operator delete(frame);
    FreeFrame*& head = FreeList(sizeClass);
    head = ::new (frame) FreeFrame{head};
}
} // namespace detail

// Room for the routines and delayed calls a level keeps going at once, so that starting them during
// play allocates nothing.
RoutineScheduler::RoutineScheduler() {
    entries_.reserve(64);
    resuming_.reserve(16);
    invokes_.reserve(16);
    due_.reserve(16);
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
}

// Takes the coroutine frame over from the Routine, and returns the "none" handle for an empty one.
// A routine that never waits has already finished when this returns, so its handle is not running.
RoutineHandle RoutineScheduler::Start(Object* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    uint64_t id = nextId_++;
    entries_.push_back({id, Ref<Object>(owner), h});
    // Holds off Compact while the routine runs: a nested Start or Stop would otherwise shift the
    // entries under this call and any pass around it.
    ++depth_;
    Resume(entries_.back());
    --depth_;
    if (depth_ == 0) Compact();
    return {id};
}

// Returns whether the routine is still alive. The handle and id are copied first because the entry
// reference may dangle once the routine has run.
bool RoutineScheduler::Resume(Entry& entry) {
    Routine::Handle h = entry.handle;
    uint64_t id = entry.id;
    resuming_.push_back(id);
    h.resume();
    resuming_.pop_back();
    // The vector may have grown while the routine ran; find the entry again.
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    // The entry is certain to be found, since nothing is erased while depth_ is above 0.
    Entry& e = *it;
    auto& promise = h.promise();
    if (promise.failure) {
        try {
            std::rethrow_exception(promise.failure);
        } catch (const std::exception& ex) {
            ReportHookFailure("routine", e.owner.Get(), ex);
        } catch (...) {
            Log::Error("Unknown failure in a routine");
        }
    }
    // A routine stopped during its own run is destroyed here, now that it has suspended.
    if (h.done() || promise.failure || e.stopped) {
        h.destroy();
        e.handle = {};
        return false;
    }
    e.suspendFrame = Context::Current().clock().frameCount;
    return true;
}

bool RoutineScheduler::IsResuming(uint64_t id) const {
    return std::find(resuming_.begin(), resuming_.end(), id) != resuming_.end();
}

// Destroying a coroutine while it executes is undefined behaviour, so one that is being resumed is
// only marked, and Resume destroys it when control comes back.
void RoutineScheduler::End(Entry& e) {
    if (IsResuming(e.id)) {
        e.stopped = true;
    } else {
        e.handle.destroy();
        e.handle = {};
    }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!handle) return;
    for (auto& e : entries_)
        if (e.id == handle.id && e.handle) End(e);
    if (depth_ == 0) Compact();
}

void RoutineScheduler::StopAll(const Object* owner) {
    for (auto& e : entries_)
        if (e.handle && e.owner.Get() == owner) End(e);
    if (depth_ == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    for (auto& e : entries_)
        if (e.id == handle.id) return e.handle && !e.stopped;
    return false;
}

size_t RoutineScheduler::RunningCount() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.handle; }));
}

void RoutineScheduler::Compact() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle; }),
                   entries_.end());
}

template <class Pred> void RoutineScheduler::ResumeWhere(Pred pred) {
    ++depth_;
    // Fixed before the loop, so routines started during this pass are not visited by it. Indices
    // are used because the vector may reallocate meanwhile.
    size_t n = entries_.size();
    int64_t frame = Context::Current().clock().frameCount;
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (!e.handle || e.stopped) continue;
        // A routine does not outlive its owner: the next pass of any kind destroys it without
        // resuming it.
        if (!e.owner) {
            e.handle.destroy();
            e.handle = {};
            continue;
        }
        const RoutineWait& w = e.handle.promise().wait;
        // The entry is looked up again because pred may run a WaitUntil condition, and that code
        // can start a routine and move the vector.
        if (pred(w, e.suspendFrame < frame)) Resume(entries_[i]);
    }
    --depth_;
    if (depth_ == 0) Compact();
}

void RoutineScheduler::ResumeFrame(double gameTime, double realTime) {
    ResumeWhere([&](const RoutineWait& w, bool earlierFrame) {
        // A routine that suspended in frame 10 is not considered until frame 11, even if its time
        // has already come.
        if (!earlierFrame) return false;
        switch (w.kind) {
        case WaitKind::NextFrame: return true;
        // The margin absorbs rounding: a deadline stored as 0.30000000000000004 is met at 0.3.
        case WaitKind::Seconds: return gameTime + 1e-9 >= w.until;
        case WaitKind::SecondsRealtime: return realTime + 1e-9 >= w.until;
        case WaitKind::Until: return !w.condition || w.condition();
        default: return false;
        }
    });

    if (invokes_.empty()) return;
    // Due calls are moved out before any of them runs, because a called method may use Invoke or
    // CancelInvokes and change invokes_ during the walk. They run in the order they were added,
    // not by due time.
    due_.clear();
    for (auto it = invokes_.begin(); it != invokes_.end();) {
        if (!it->owner) {
            it = invokes_.erase(it);
        } else if (gameTime + 1e-9 >= it->at) {
            due_.push_back(std::move(*it));
            it = invokes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& inv : due_) {
        Object* c = inv.owner.Get();
        // An earlier call in this batch may have ended the owner.
        if (!c) continue;
        const MethodFn* fn = nullptr;
        // Starts at the object's dynamic type and climbs to its bases, so the most derived method
        // of that name is the one called.
        for (const TypeInfo* t = TypeRegistry::Find(typeid(*c)); t && !fn; t = t->base)
            fn = t->FindMethod(inv.method);
        if (!fn) {
            Log::Error("Invoke: " + c->ToString() + " has no method named " + inv.method);
            continue;
        }
        CallHook(inv.method.c_str(), c, [fn, c] { (*fn)(c, MethodArg{}); });
    }
    due_.clear();
}

void RoutineScheduler::ResumeEndOfFrame() {
    ResumeWhere([](const RoutineWait& w, bool) { return w.kind == WaitKind::EndOfFrame; });
}

void RoutineScheduler::ResumeFixed() {
    // The frame check is ignored here, so a routine that waits for the fixed update again can be
    // resumed by each fixed step of a single frame.
    ResumeWhere([](const RoutineWait& w, bool) { return w.kind == WaitKind::FixedUpdate; });
}

// The time is absolute, on the game clock ResumeFrame is given. The same method may be queued more
// than once, and each entry runs.
void RoutineScheduler::Invoke(Object* owner, const std::string& method, double at) {
    invokes_.push_back({Ref<Object>(owner), method, at});
}

void RoutineScheduler::CancelInvokes(const Object* owner) {
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                  [owner](const PendingInvoke& p) { return p.owner.Get() == owner; }),
                   invokes_.end());
}

// Already false for a call that is being run, as it has left invokes_ by then, unless the same
// method is queued again.
bool RoutineScheduler::IsInvoking(const Object* owner, const std::string& method) const {
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](const PendingInvoke& p) { return p.owner.Get() == owner && p.method == method; });
}

} // namespace Engine

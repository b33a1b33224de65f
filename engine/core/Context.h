#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"

namespace Engine {

// The state of one running engine, reached by every layer through Context::Current(): its clock,
// its screen, how the run is going, and one typed slot per service or system. The runtime above
// all layers builds and fills it; a layer reads its own slot without knowing who filled it. When
// runtimes nest (a test inside a test), the newest context is current and the one before comes
// back when it ends, the same for every layer.
class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Throws std::logic_error when no engine is running.
    static Context& Current();
    static Context* TryCurrent() { return current_; }

    // The service or system of type T that the runtime put in, or null.
    template <class T> T* Get() const {
        const size_t slot = SlotOf<T>();
        return slot < services_.size() ? static_cast<T*>(services_[slot]) : nullptr;
    }
    // Not owned: the runtime keeps the object alive while it is set, and clears it first.
    template <class T> void Set(T* service) {
        const size_t slot = SlotOf<T>();
        if (slot >= services_.size()) services_.resize(slot + 1, nullptr);
        services_[slot] = service;
    }

    // Per-run state of a layer (the enabled cameras, the held buttons, this frame's debug labels),
    // made on first use and owned by the context, so it ends with the run that made it.
    template <class T> T& State() {
        const size_t slot = SlotOf<T>();
        if (slot >= states_.size()) states_.resize(slot + 1);
        if (!states_[slot])
            states_[slot] = OwnedState(new T(), StateDeleter{[](void* p) { delete static_cast<T*>(p); }});
        return *static_cast<T*>(states_[slot].get());
    }
    // The state if it has been made, without making it (for code that may run as the run ends).
    template <class T> T* FindState() const {
        const size_t slot = SlotOf<T>();
        return slot < states_.size() ? static_cast<T*>(states_[slot].get()) : nullptr;
    }

    TimeState& clock() { return clock_; }

    // The one screen size, in pixels, read by input, canvases and cameras alike. Headless runs keep
    // a portrait phone screen so layouts and touch positions mean the same as on a device.
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    float screenDpi() const { return screenDpi_; }
    void SetScreenSize(int width, int height);
    void SetScreenDpi(float dpi) { screenDpi_ = dpi; }

    bool headless() const { return headless_; }
    void SetHeadless(bool on) { headless_ = on; }

    // Start-up lasts until the game says its first level is in. A broken file or a failed manager
    // during start-up ends the program with its message; later it only ends that load.
    bool startingUp() const { return startingUp_; }
    void EndStartup() { startingUp_ = false; }
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Stops the run with a non-zero exit code; the program prints the first message.
    void Fail(const std::string& message);
    int exitCode() const { return exitCode_; }
    const std::string& failure() const { return failure_; }

private:
    struct StateDeleter {
        void (*destroy)(void*) = nullptr;
        void operator()(void* p) const {
            if (destroy) destroy(p);
        }
    };
    using OwnedState = std::unique_ptr<void, StateDeleter>;
    static size_t NextSlot();
    template <class T> static size_t SlotOf() {
        static const size_t slot = NextSlot();
        return slot;
    }

    static Context* current_;
    Context* previous_ = nullptr;
    std::vector<void*> services_;
    std::vector<OwnedState> states_;
    TimeState clock_;
    int screenWidth_;
    int screenHeight_;
    float screenDpi_;
    bool headless_ = true;
    bool startingUp_ = true;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    std::string failure_;
};

} // namespace Engine

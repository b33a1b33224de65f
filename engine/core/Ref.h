#pragma once
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace Engine {

// The only way to hold another object across frames: it reads as empty once its target has been
// destroyed, so a stale reference can never be followed.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            control_ = target->control();
            ptr_ = target;
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return control_ && control_->target ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        control_.reset();
        ptr_ = nullptr;
    }
    // True when the Ref was set to something that has since been destroyed.
    bool IsStale() const { return control_ && !control_->target; }

    template <class U> Ref<U> As() const { return Ref<U>(dynamic_cast<U*>(Get())); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    std::shared_ptr<ObjectControl> control_;
    T* ptr_ = nullptr;
};

} // namespace Engine

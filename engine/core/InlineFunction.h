#pragma once
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace Engine {

template <class Signature, size_t Capacity = 48> class InlineFunction;

// A move-only callable that keeps its closure inside itself when it fits in `Capacity` bytes.
// Callbacks of tweens and timers are made during play, often capturing a Ref (whose control block
// makes it non-trivial to copy, so std::function always puts it on the heap); held here they cost
// no allocation. A closure too big for the buffer still works, from the heap.
template <class R, class... Args, size_t Capacity> class InlineFunction<R(Args...), Capacity> {
public:
    InlineFunction() = default;
    InlineFunction(std::nullptr_t) {}

    template <class F, class Fn = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<Fn, InlineFunction> &&
                                       std::is_invocable_r_v<R, Fn&, Args...>>>
    InlineFunction(F&& f) {
        // An empty std::function or a null function pointer stays an empty callback.
        if constexpr (std::is_constructible_v<bool, const Fn&>)
            if (!static_cast<bool>(f)) return;
        if constexpr (Fits<Fn>) {
            ::new (static_cast<void*>(storage_)) Fn(std::forward<F>(f));
            ops_ = &InlineOps<Fn>;
        } else {
            *reinterpret_cast<Fn**>(storage_) = new Fn(std::forward<F>(f));
            ops_ = &HeapOps<Fn>;
        }
    }

    InlineFunction(InlineFunction&& other) noexcept { Take(other); }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            Clear();
            Take(other);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) {
        Clear();
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Clear(); }

    explicit operator bool() const { return ops_ != nullptr; }

    R operator()(Args... args) const {
        if (!ops_) throw std::bad_function_call();
        return ops_->invoke(const_cast<unsigned char*>(storage_), std::forward<Args>(args)...);
    }

private:
    struct Ops {
        R (*invoke)(void*, Args&&...);
        void (*move)(void* from, void* to);
        void (*destroy)(void*);
    };

    template <class Fn>
    static constexpr bool
        Fits = sizeof(Fn) <= Capacity &&
               alignof(Fn) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<Fn>;

    template <class Fn>
    static constexpr Ops InlineOps{[](void* s, Args&&... args) -> R {
                                       return std::invoke(*static_cast<Fn*>(s), std::forward<Args>(args)...);
                                   },
                                   [](void* from, void* to) {
                                       ::new (to) Fn(std::move(*static_cast<Fn*>(from)));
                                       static_cast<Fn*>(from)->~Fn();
                                   },
                                   [](void* s) { static_cast<Fn*>(s)->~Fn(); }};

    template <class Fn>
    static constexpr Ops HeapOps{
        [](void* s, Args&&... args) -> R {
            return std::invoke(**static_cast<Fn**>(s), std::forward<Args>(args)...);
        },
        [](void* from, void* to) { *static_cast<Fn**>(to) = *static_cast<Fn**>(from); },
        [](void* s) { delete *static_cast<Fn**>(s); }};

    void Take(InlineFunction& other) noexcept {
        if (!other.ops_) return;
        other.ops_->move(other.storage_, storage_);
        ops_ = std::exchange(other.ops_, nullptr);
    }
    void Clear() {
        if (!ops_) return;
        // Emptied before the closure goes, so a destructor that reaches back here finds no callback.
        const Ops* ops = std::exchange(ops_, nullptr);
        ops->destroy(storage_);
    }

    alignas(std::max_align_t) unsigned char storage_[Capacity];
    const Ops* ops_ = nullptr;
};

} // namespace Engine

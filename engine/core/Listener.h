#pragma once

namespace Engine {

// A callback bound to one method of one object. Two listeners for the same method of the same
// object compare equal, which lets a subscriber unregister without keeping a token. It holds no
// heap state, so copying and comparing cost nothing.
template <class Arg> class Listener {
public:
    using Thunk = void (*)(void*, Arg);

    Listener() = default;

    template <auto Method, class T> static Listener Of(T* object) {
        return Listener(object, &Invoke<T, Method>);
    }
    // A free function has no object; it compares by the function alone.
    template <void (*Function)(Arg)> static Listener Of() { return Listener(nullptr, &InvokeFree<Function>); }

    void operator()(Arg arg) const { thunk_(object_, arg); }
    explicit operator bool() const { return thunk_ != nullptr; }
    const void* target() const { return object_; }

    friend bool operator==(const Listener& a, const Listener& b) {
        return a.object_ == b.object_ && a.thunk_ == b.thunk_;
    }

private:
    Listener(void* object, Thunk thunk) : object_(object), thunk_(thunk) {}

    template <class T, auto Method> static void Invoke(void* object, Arg arg) {
        (static_cast<T*>(object)->*Method)(arg);
    }
    template <void (*Function)(Arg)> static void InvokeFree(void*, Arg arg) { Function(arg); }

    void* object_ = nullptr;
    Thunk thunk_ = nullptr;
};

} // namespace Engine

#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <variant>

#include "engine/core/Object.h"

namespace Engine {

class Component;
class DataAsset;

// The argument a method called by name receives (a button's wired argument, for instance).
using MethodArg = std::variant<std::monostate, bool, int, float, std::string>;
using MethodFn = void (*)(Object*, const MethodArg&);

struct TypeInfo {
    std::string name;
    std::type_index type{typeid(void)};
    bool isComponent = false;
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::unique_ptr<DataAsset>()> createAsset;
    std::map<std::string, MethodFn, std::less<>> methods;
    const TypeInfo* base = nullptr;

    const MethodFn* FindMethod(std::string_view method) const;
};

// Names every type that files can create, and the methods that data may call by name. It sits at
// the bottom of the engine so that every layer can name a type; the component and asset classes it
// creates are known only where a type is registered.
class TypeRegistry {
public:
    template <class T> class Builder {
    public:
        explicit Builder(TypeInfo& info) : info_(info) {}
        template <auto M> Builder& Method(const std::string& name) {
            info_.methods[name] = [](Object* o, const MethodArg& arg) {
                CallMethod<M>(static_cast<T*>(o), arg);
            };
            return *this;
        }
        // Methods declared on a base type are found through it as well.
        template <class B> Builder& Base() {
            info_.base = TypeRegistry::Find(typeid(B));
            return *this;
        }

    private:
        TypeInfo& info_;
    };

    template <class T> static Builder<T> Component(const std::string& name) {
        auto& info = Add(name, typeid(T));
        info.isComponent = true;
        info.createComponent = [] { return std::unique_ptr<Engine::Component>(new T()); };
        return Builder<T>(info);
    }
    template <class T> static Builder<T> Asset(const std::string& name) {
        auto& info = Add(name, typeid(T));
        info.createAsset = [] { return std::unique_ptr<DataAsset>(new T()); };
        return Builder<T>(info);
    }

    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(const std::type_info& type);
    template <class T> static const TypeInfo* Of() { return Find(typeid(T)); }

private:
    static TypeInfo& Add(const std::string& name, const std::type_info& type);

    template <auto M, class T> static void CallMethod(T* o, const MethodArg& arg) {
        using Fn = decltype(M);
        if constexpr (std::is_invocable_v<Fn, T*>) {
            (o->*M)();
        } else {
            CallWithArg<M>(o, arg, M);
        }
    }
    template <auto M, class T, class R, class C, class A>
    static void CallWithArg(T* o, const MethodArg& arg, R (C::*)(A)) {
        using V = std::decay_t<A>;
        if (auto* v = std::get_if<V>(&arg))
            (o->*M)(*v);
        else if constexpr (std::is_same_v<V, float>) {
            if (auto* i = std::get_if<int>(&arg))
                (o->*M)(static_cast<float>(*i));
            else
                (o->*M)(V{});
        } else
            (o->*M)(V{});
    }
};

} // namespace Engine

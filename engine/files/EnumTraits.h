#pragma once
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Engine {

// Member names of an enumeration as files spell them.
struct EnumInfo {
    std::vector<std::pair<std::string_view, int>> members;
    size_t size;
    const char* typeName;

    const std::string_view* NameOf(int value) const {
        for (auto& m : members)
            if (m.second == value) return &m.first;
        return nullptr;
    }
    const int* ValueOf(std::string_view name) const {
        for (auto& m : members)
            if (m.first == name) return &m.second;
        return nullptr;
    }
};

// Specialise with `static EnumInfo Make()` (see ENGINE_ENUM) to give an enumeration names;
// without one, files write it as its number.
template <class E> struct EnumTraits;

template <class E> const EnumInfo* EnumInfoFor() {
    if constexpr (requires { EnumTraits<E>::Make(); }) {
        static const EnumInfo info = EnumTraits<E>::Make();
        return &info;
    } else {
        static const EnumInfo info{{}, sizeof(E), typeid(E).name()};
        return &info;
    }
}

} // namespace Engine

// ENGINE_ENUM(Ns::Type, {"A", 0}, {"B", 1}) at namespace scope gives Ns::Type its file names.
#define ENGINE_ENUM(Type, ...)                                                                               \
    template <> struct Engine::EnumTraits<Type> {                                                            \
        static ::Engine::EnumInfo Make() { return {{__VA_ARGS__}, sizeof(Type), #Type}; }                    \
    };

/*
 * Turns the typed fields of a class into untyped views that a visitor can read or write without
 * knowing their C++ types. A class's VisitFields calls Field for a member, MakeFieldRef picks the
 * kind at compile time, and Visit receives the view with the field's name. Enums, references,
 * arrays and records also carry a pointer to a static table that restores the real type behind the
 * void pointer. A view does not own its field, so it is valid only while the field stays in place.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/files/Asset.h"
#include "engine/files/EnumTraits.h"
#include "engine/scene/GameObject.h"

namespace Engine {

class FieldVisitor;
class Object;

enum class FieldKind {
    Bool,
    Int,
    Int64,
    Float,
    Double,
    String,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Enum,
    Ref,
    Array,
    Record
};

// The operations on a Ref<T> with T erased. Either loadAsset or pick is set, according to isAsset,
// and the other stays null.
struct RefInfo {
    // Whether the target is an asset (named by its path) or a scene object or component (named by
    // its path in the scene or template).
    bool isAsset;
    const char* typeName;
    // A null target clears the reference. A target of another type returns false and leaves the
    // reference as it was.
    bool (*assign)(void* ref, Object* target);
    Object* (*get)(const void* ref);
    // Loads an asset of the field's type; empty for scene references.
    Object* (*loadAsset)(const std::string& path);
    // Picks the target on a scene object: the object itself, its transform or a component.
    Object* (*pick)(GameObject& object);
};

struct FieldRef;

// The view that element returns points into the array's own storage, so resize first and take
// views afterwards; i must be below size.
struct ArrayInfo {
    size_t (*size)(const void* array);
    void (*resize)(void* array, size_t n);
    FieldRef (*element)(void* array, size_t i);
};

struct RecordInfo {
    void (*visit)(void* record, FieldVisitor& visitor);
};

// A typed view of one field, built by the templates below; visitors switch on its kind.
struct FieldRef {
    FieldKind kind;
    void* ptr;
    // At most one of these four is set, the one that belongs to kind; plain values such as Bool or
    // Vec3 leave them all null.
    const EnumInfo* enumInfo = nullptr;
    const RefInfo* refInfo = nullptr;
    const ArrayInfo* arrayInfo = nullptr;
    const RecordInfo* recordInfo = nullptr;
};

template <class T> FieldRef MakeFieldRef(T& value);

// Every component and data asset declares its fields once, through VisitFields(FieldVisitor&);
// the same declaration serves loading, dumping and inspection.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    template <class T> void Field(const char* name, T& value) { Visit(name, MakeFieldRef(value)); }
    virtual void Visit(const char* name, const FieldRef& field) = 0;
};

namespace detail {
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using Element = T; };
template <class T>
concept Visitable = requires(T& t, FieldVisitor& v) {
    t.VisitFields(v);
};

// The branch is chosen at compile time, so GetComponent is instantiated only for types other than
// GameObject and Transform.
template <class T> Object* PickOnObject(GameObject& object) {
    if constexpr (std::is_same_v<T, GameObject>)
        return &object;
    else if constexpr (std::is_same_v<T, Transform>)
        return &object.transform();
    else
        return object.GetComponent<T>();
}

// Defined beside AssetDatabase, so this header can load assets without including the database.
Object* LoadAssetErased(const std::string& path, const std::type_info& type, Object* (*cast)(Object*));

template <class T> const RefInfo* RefInfoFor() {
    // Built once for each T on first use and never moved, so a FieldRef can hold its address.
    static const RefInfo info = [] {
        RefInfo r{};
        r.isAsset = std::is_base_of_v<Asset, T>;
        r.typeName = typeid(T).name();
        r.assign = [](void* ref, Object* target) {
            auto* typed = dynamic_cast<T*>(target);
            // The cast of a null target is null too, so target is tested as well to tell "no
            // target" from "wrong type".
            if (target && !typed) return false;
            *static_cast<Ref<T>*>(ref) = Ref<T>(typed);
            return true;
        };
        r.get = [](const void* ref) -> Object* { return static_cast<const Ref<T>*>(ref)->Get(); };
        if constexpr (std::is_base_of_v<Asset, T>) {
            r.loadAsset = [](const std::string& path) -> Object* {
                return LoadAssetErased(path, typeid(T),
                                       [](Object* o) -> Object* { return dynamic_cast<T*>(o); });
            };
        } else {
            r.pick = [](GameObject& object) -> Object* { return PickOnObject<T>(object); };
        }
        return r;
    }();
    return &info;
}
} // namespace detail

template <class T> FieldRef MakeFieldRef(T& value) {
    using U = std::remove_cv_t<T>;
    void* p = static_cast<void*>(&value);
    if constexpr (std::is_same_v<U, bool>)
        return {FieldKind::Bool, p};
    else if constexpr (std::is_enum_v<U>)
        return {FieldKind::Enum, p, EnumInfoFor<U>()};
    else if constexpr (std::is_same_v<U, int> || std::is_same_v<U, int32_t>)
        return {FieldKind::Int, p};
    else if constexpr (std::is_same_v<U, int64_t>)
        return {FieldKind::Int64, p};
    else if constexpr (std::is_same_v<U, float>)
        return {FieldKind::Float, p};
    else if constexpr (std::is_same_v<U, double>)
        return {FieldKind::Double, p};
    else if constexpr (std::is_same_v<U, std::string>)
        return {FieldKind::String, p};
    else if constexpr (std::is_same_v<U, glm::vec2>)
        return {FieldKind::Vec2, p};
    else if constexpr (std::is_same_v<U, glm::vec3>)
        return {FieldKind::Vec3, p};
    else if constexpr (std::is_same_v<U, glm::vec4>)
        return {FieldKind::Vec4, p};
    else if constexpr (std::is_same_v<U, glm::quat>)
        return {FieldKind::Quat, p};
    else if constexpr (detail::IsRef<U>::value)
        return {FieldKind::Ref, p, nullptr, detail::RefInfoFor<typename detail::IsRef<U>::Target>()};
    else if constexpr (detail::IsVector<U>::value) {
        using E = typename detail::IsVector<U>::Element;
        // One table for each vector type. Elements go back through MakeFieldRef, so vectors of
        // vectors, records or references work; std::vector<bool> does not compile, because its
        // elements are proxies and not bool objects.
        static const ArrayInfo info{
            [](const void* a) { return static_cast<const U*>(a)->size(); },
            [](void* a, size_t n) { static_cast<U*>(a)->resize(n); },
            [](void* a, size_t i) { return MakeFieldRef<E>((*static_cast<U*>(a))[i]); },
        };
        // The initialiser goes by position, so the nulls skip enumInfo and refInfo.
        return {FieldKind::Array, p, nullptr, nullptr, &info};
    } else if constexpr (detail::Visitable<U>) {
        static const RecordInfo info{[](void* r, FieldVisitor& v) { static_cast<U*>(r)->VisitFields(v); }};
        return {FieldKind::Record, p, nullptr, nullptr, nullptr, &info};
    } else {
        // The condition depends on U, so it stops the build only when a field of an unsupported
        // type is declared.
        static_assert(sizeof(U) == 0, "this field type has no file form");
    }
}

} // namespace Engine

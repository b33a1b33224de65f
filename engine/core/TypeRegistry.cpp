/*
 * Keeps one process-wide table of registered types, reachable by name or by C++ type. Both maps
 * point into the same deque, and a lookup that finds nothing returns null.
 */
#include "engine/core/TypeRegistry.h"

#include <deque>

namespace Engine {
namespace {
struct Registry {
    std::deque<TypeInfo> types; // stable addresses
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::map<std::type_index, TypeInfo*> byType;
};
Registry& R() {
    // Built on the first call, so types may register during static initialisation.
    static Registry r;
    return r;
}
} // namespace

const MethodFn* TypeInfo::FindMethod(std::string_view method) const {
    auto it = methods.find(method);
    return it == methods.end() ? nullptr : &it->second;
}

TypeInfo& TypeRegistry::Add(const std::string& name, const std::type_info& type) {
    auto& r = R();
    // A type registered again gets its first entry back; the new name is not added.
    if (auto it = r.byType.find(type); it != r.byType.end()) return *it->second;
    TypeInfo& info = r.types.emplace_back();
    info.name = name;
    info.type = type;
    r.byName[name] = &info;
    r.byType[type] = &info;
    return info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& r = R();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(const std::type_info& type) {
    auto& r = R();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

} // namespace Engine

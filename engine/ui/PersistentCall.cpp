/*
 * Turns a call stored as names into a real one: from the target to its components in order, then
 * to a method registered for the component's type or a base. Nothing is cached, so edited fields
 * count from the next Invoke.
 */
#include "engine/ui/PersistentCall.h"

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"

namespace Engine {
namespace {
// Starts at the object's dynamic type and climbs, so a derived type's method wins over its base's.
const MethodFn* FindOn(const Component& c, const std::string& method) {
    for (const TypeInfo* t = TypeRegistry::Find(typeid(c)); t; t = t->base)
        if (const MethodFn* fn = t->FindMethod(method)) return fn;
    return nullptr;
}
} // namespace

MethodArg PersistentCall::argument() const {
    switch (argumentType) {
    case CallArgumentType::None: return {};
    case CallArgumentType::Bool: return boolArgument;
    case CallArgumentType::Int: return intArgument;
    case CallArgumentType::Float: return floatArgument;
    case CallArgumentType::String: return stringArgument;
    }
    return {};
}

bool PersistentCall::Invoke() const {
    GameObject* go = target.Get();
    if (!go) {
        Log::Error("UI call '" + method + "' has no target (never set, or destroyed)");
        return false;
    }
    for (auto& c : go->components()) {
        // The name must match exactly: naming a base type does not select a derived component.
        if (!component.empty() && c->TypeName() != component) continue;
        if (const MethodFn* fn = FindOn(*c, method)) {
            (*fn)(c.get(), argument());
            // Only the first match runs, and the component list, which the method may have
            // changed, is not walked further.
            return true;
        }
    }
    Log::Error("UI call: no component on '" + go->name() + "'" +
               (component.empty() ? "" : " of type " + component) + " has a method '" + method + "'");
    return false;
}

void PersistentCall::VisitFields(FieldVisitor& v) {
    v.Field("target", target);
    v.Field("component", component);
    v.Field("method", method);
    v.Field("argumentType", argumentType);
    v.Field("boolArgument", boolArgument);
    v.Field("intArgument", intArgument);
    v.Field("floatArgument", floatArgument);
    v.Field("stringArgument", stringArgument);
}

} // namespace Engine

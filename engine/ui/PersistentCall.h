#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/files/EnumTraits.h"
#include "engine/scene/GameObject.h"

namespace Engine {

enum class CallArgumentType { None, Bool, Int, Float, String };

// One call wired in data: a method registered by name on a component of `target` (the first
// component whose type, or a base of it, has the method, unless `component` names the type), with
// the argument that `argumentType` picks among the typed fields. In a file:
//   {"target": "Canvas/Shop", "method": "Buy", "argumentType": "Int", "intArgument": 2}
struct PersistentCall {
    Ref<GameObject> target;
    std::string component;
    std::string method;
    CallArgumentType argumentType = CallArgumentType::None;
    bool boolArgument = false;
    int intArgument = 0;
    float floatArgument = 0;
    std::string stringArgument;

    MethodArg argument() const;
    // False (and a logged error naming the object and the method) when the call leads nowhere.
    bool Invoke() const;

    void VisitFields(FieldVisitor& v);
};

} // namespace Engine

ENGINE_ENUM(Engine::CallArgumentType, {"None", 0}, {"Bool", 1}, {"Int", 2}, {"Float", 3}, {"String", 4})

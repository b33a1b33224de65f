#pragma once
#include <string>
#include <typeinfo>

namespace Engine {

// A type's name as written in the source, namespaces included ("Orvo::Managers::MainManager"):
// the compiler's mangled name when it cannot be read back.
std::string TypeName(const std::type_info& type);
template <class T> std::string TypeName() { return TypeName(typeid(T)); }

// The same name without the namespaces and classes it sits in ("MainManager"); template arguments
// keep theirs ("Box<Orvo::Item>").
std::string ShortTypeName(const std::type_info& type);

} // namespace Engine

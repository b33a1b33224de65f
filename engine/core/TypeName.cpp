/*
 * Demangles a type's name through the C++ ABI, then trims the enclosing scopes for the short form.
 */
#include "engine/core/TypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Engine {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free, not
    // delete.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? demangled.get() : type.name();
}

std::string ShortTypeName(const std::type_info& type) {
    const std::string full = TypeName(type);
    // The last "::" outside template arguments ends the enclosing scopes.
    size_t start = 0;
    int depth = 0;
    // For "A::Box<B::C>" start becomes 3 and the "::" at depth 1 is passed over, leaving
    // "Box<B::C>".
    for (size_t i = 0; i + 1 < full.size(); ++i) {
        if (full[i] == '<')
            ++depth;
        else if (full[i] == '>')
            --depth;
        else if (depth == 0 && full[i] == ':' && full[i + 1] == ':')
            start = i + 2;
    }
    return full.substr(start);
}

} // namespace Engine

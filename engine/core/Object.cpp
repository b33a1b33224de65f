#include "engine/core/Object.h"

#include <atomic>
#include <cxxabi.h>
#include <typeinfo>

namespace Engine {
namespace {
std::atomic<uint64_t> nextId{1};
}

Object::Object() : id_(nextId++), control_(std::make_shared<ObjectControl>()) { control_->target = this; }

Object::~Object() { control_->target = nullptr; }

std::string Object::TypeName() const {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string full = status == 0 && demangled ? demangled : typeid(*this).name();
    std::free(demangled);
    auto pos = full.rfind("::");
    return pos == std::string::npos ? full : full.substr(pos + 2);
}

} // namespace Engine

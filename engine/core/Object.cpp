/*
 * Gives each object an increasing id and a shared control block, whose target the destructor
 * clears so that every Ref to the object reads empty.
 */
#include "engine/core/Object.h"

#include <atomic>
#include <typeinfo>

#include "engine/core/TypeName.h"

namespace Engine {
namespace {
std::atomic<uint64_t> nextId{1};
}

Object::Object() : id_(nextId++), control_(std::make_shared<ObjectControl>()) { control_->target = this; }

Object::~Object() { control_->target = nullptr; }

std::string Object::TypeName() const { return ShortTypeName(typeid(*this)); }

std::string Object::ToString() const { return name_ + " (" + TypeName() + ")"; }

} // namespace Engine

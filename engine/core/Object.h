#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

class Object;

// Shared between an object and every Ref to it; the object clears `target` when it is destroyed,
// which is how a Ref learns that what it pointed to is gone.
struct ObjectControl {
    Object* target = nullptr;
};

// The root of everything a Ref can point to: scene objects, components and assets.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    uint64_t instanceId() const { return id_; }
    bool IsAlive() const { return control_->target != nullptr; }
    const std::shared_ptr<ObjectControl>& control() const { return control_; }

    // The type name as the files and the log print it.
    virtual std::string TypeName() const;
    // How the log names this object: "<name> (<type>)" unless a kind says better.
    virtual std::string ToString() const;

protected:
    // Every Ref to this object reads empty from now on.
    void Invalidate() { control_->target = nullptr; }

private:
    std::string name_;
    uint64_t id_;
    std::shared_ptr<ObjectControl> control_;
};

} // namespace Engine

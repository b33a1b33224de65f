#include "engine/files/Prefab.h"

namespace Engine {

std::string Prefab::rootName() const {
    // The builder reports a name of the wrong kind; here it only must not throw.
    auto it = data_.find("name");
    return it != data_.end() && it->is_string() ? it->get<std::string>() : std::string("GameObject");
}

} // namespace Engine

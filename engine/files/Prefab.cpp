#include "engine/files/Prefab.h"

namespace Engine {

std::string Prefab::RootName() const { return data_.value("name", std::string("GameObject")); }

} // namespace Engine

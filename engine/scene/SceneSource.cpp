/*
 * Finds the scene source in the current Context, so callers get a valid reference or an exception.
 */
#include "engine/scene/SceneSource.h"

#include <stdexcept>

#include "engine/core/Context.h"

namespace Engine {

SceneSource& SceneSource::Current() {
    SceneSource* source = Context::Current().Get<SceneSource>();
    if (!source) throw std::logic_error("the running engine reads no scene files");
    return *source;
}

} // namespace Engine

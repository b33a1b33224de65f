/*
 * Builds the log line for a failed hook, with "?" as the object when the target is null.
 */
#include "engine/core/HookCall.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace Engine {

void ReportHookFailure(const char* hook, const Object* target, const std::exception& error) {
    Log::Error(std::string("Exception in ") + hook + " of " +
               (target ? target->ToString() : std::string("?")) + ": " + error.what());
}

} // namespace Engine

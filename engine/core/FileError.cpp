/*
 * Joins the parts of a file error into one message and keeps each part for the accessors.
 */
#include "engine/core/FileError.h"

namespace Engine {

// An empty object path gets a placeholder; an empty field is left out.
FileError::FileError(const std::string& file, const std::string& objectPath, const std::string& field,
                     const std::string& problem)
    : std::runtime_error(file + ": " + (objectPath.empty() ? std::string("<file>") : objectPath) +
                         (field.empty() ? std::string() : ": field '" + field + "'") + ": " + problem),
      file_(file), objectPath_(objectPath), field_(field) {}

} // namespace Engine

#pragma once
#include <stdexcept>
#include <string>

namespace Engine {

// A file that cannot be used as it stands. The message names the file, the object path and the
// field, so a designer can find the fault.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& file, const std::string& objectPath, const std::string& field,
              const std::string& problem);
    explicit FileError(const std::string& message) : std::runtime_error(message) {}

    const std::string& file() const { return file_; }
    const std::string& objectPath() const { return objectPath_; }
    const std::string& field() const { return field_; }

private:
    std::string file_, objectPath_, field_;
};

} // namespace Engine

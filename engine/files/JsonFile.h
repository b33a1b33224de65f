#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace Engine {

// The one way the engine reads JSON text: every fault of the file (unreadable, a folder, broken
// syntax, a number no double holds, a key given twice, nesting past kMaxDepth) is a FileError
// naming the file, the place in it and the line, never another exception or a stack overflow.
class JsonFile {
public:
    // Deeper values are refused while reading, so nothing that walks the tree later (copies, dumps,
    // the field reader) can run out of stack.
    static constexpr std::size_t kMaxDepth = 256;
    // The game's largest file is a few tens of kilobytes; past this a file is a mistake or hostile,
    // and is refused before it is held in memory.
    static constexpr std::uintmax_t kMaxBytes = 16u << 20;

    static nlohmann::json Read(const std::string& fullPath, const std::string& displayPath);
    static nlohmann::json Parse(const std::string& text, const std::string& displayPath);
};

nlohmann::json ReadJsonFile(const std::string& fullPath, const std::string& displayPath);

} // namespace Engine

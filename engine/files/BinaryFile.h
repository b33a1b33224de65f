#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

// The one way the engine reads a whole file from the asset folders (JSON text, models, sounds,
// images, fonts). A file that is missing, a folder, not a regular file (a FIFO or a device, whose
// reading would block or never end), larger than its limit, or unreadable is a FileError naming the
// file; nothing is held in memory past the limit, even for a file that grows while it is read.
class BinaryFile {
public:
    // Models, sounds, images and fonts: the game's largest is a few hundred kilobytes.
    static constexpr std::uintmax_t kMaxBytes = 64u << 20;

    // `kind` names what the file is in the message about its size ("a model").
    static std::vector<uint8_t> Read(const std::string& fullPath, const std::string& displayPath,
                                     const std::string& kind, std::uintmax_t maxBytes = kMaxBytes);
    static std::string ReadText(const std::string& fullPath, const std::string& displayPath,
                                const std::string& kind, std::uintmax_t maxBytes);
};

} // namespace Engine

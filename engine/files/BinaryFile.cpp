/*
 * Reads a whole file into a byte vector or a string through one shared routine, so both forms
 * refuse the same files. The file is opened first and every check is made on the open descriptor;
 * only then are its bytes read, block by block, against the caller's limit. Each refusal is a
 * FileError that carries the display path, not the full one.
 */
#include "engine/files/BinaryFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/FileError.h"

namespace Engine {
namespace {

// Whole mebibytes get the short form: 67108864 becomes "64 MiB", while 1500000 stays "1500000
// bytes".
std::string Mebibytes(std::uintmax_t bytes) {
    return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

// Closes the descriptor on every way out, a throw included.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same number twice, and by the second time it could belong to another
    // open file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

template <typename Bytes>
Bytes ReadAll(const std::string& fullPath, const std::string& displayPath, const std::string& kind,
              std::uintmax_t maxBytes) {
    // Opening without blocking: a FIFO put in place of a file would otherwise hold open() until
    // something writes to it. What is opened is then what is checked, so a file swapped for a FIFO
    // after a look at its name is refused too.
    const Descriptor file(::open(fullPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        // Kept at once, since building the strings for the error may change errno.
        const int error = errno;
        if (error == ENOENT) throw FileError(displayPath, "", "", "no such file");
        throw FileError(displayPath, "", "", std::string("cannot be read: ") + std::strerror(error));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw FileError(displayPath, "", "", std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISDIR(status.st_mode)) throw FileError(displayPath, "", "", "is a folder, not a file");
    if (!S_ISREG(status.st_mode)) throw FileError(displayPath, "", "", "is not a regular file");
    const auto tooLarge = [&](const std::string& size) {
        return FileError(displayPath, "", "",
                         "is " + size + "more than the " + Mebibytes(maxBytes) + " " + kind + " may have");
    };
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        throw tooLarge(std::to_string(status.st_size) + " bytes, ");
    Bytes bytes;
    // Only a hint, made after the size check so it cannot exceed the limit; the loop reads on
    // until read returns 0, whatever size was reported.
    bytes.reserve(static_cast<size_t>(status.st_size));
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.get(), block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileError(displayPath, "", "", std::string("cannot be read: ") + std::strerror(errno));
        }
        if (got == 0) break;
        // The file may have grown since fstat, so the limit is tested again before each block is
        // added. The final size is unknown here, so the message leaves it out.
        if (bytes.size() + static_cast<size_t>(got) > maxBytes) throw tooLarge("");
        bytes.insert(bytes.end(), block, block + got);
    }
    return bytes;
}

} // namespace

std::vector<uint8_t> BinaryFile::Read(const std::string& fullPath, const std::string& displayPath,
                                      const std::string& kind, std::uintmax_t maxBytes) {
    return ReadAll<std::vector<uint8_t>>(fullPath, displayPath, kind, maxBytes);
}

std::string BinaryFile::ReadText(const std::string& fullPath, const std::string& displayPath,
                                 const std::string& kind, std::uintmax_t maxBytes) {
    return ReadAll<std::string>(fullPath, displayPath, kind, maxBytes);
}

} // namespace Engine

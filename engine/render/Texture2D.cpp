/*
 * Turns PNG bytes into RGBA8 pixels in two stages. LoadPng reads a file's header and keeps the
 * size and path; the first call to pixels() reads the file again and passes it to DecodePng, which
 * builds a second texture whose buffer is moved into the first. Textures made from pixels in code
 * start out decoded and skip this path.
 */
#include "engine/render/Texture2D.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "engine/core/FileError.h"
#include "engine/core/Log.h"
#include "engine/files/BinaryFile.h"

namespace Engine {
namespace {

// The decoder grows its buffer to a chunk's stated length before it looks for the bytes, so a
// 20-byte file claiming a 2 GiB chunk would allocate 2 GiB. Every chunk must lie within the file.
bool ChunksFit(std::span<const uint8_t> bytes) {
    // Chunks start after the 8-byte signature, and each spends 12 bytes on length, type and
    // checksum. In a 20-byte file the one chunk can therefore only have length 0.
    size_t at = 8;
    while (at < bytes.size()) {
        if (bytes.size() - at < 12) return false;
        const size_t length = static_cast<size_t>(bytes[at]) << 24 |
                              static_cast<size_t>(bytes[at + 1]) << 16 |
                              static_cast<size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        // Subtracting on the side already known to be at least 12 keeps a huge length from
        // wrapping the sum.
        if (length > bytes.size() - at - 12) return false;
        at += 12 + length;
    }
    return true;
}

} // namespace
Texture2D::Texture2D(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {}

Texture2D::Texture2D(int width, int height, std::string path)
    : width_(width), height_(height), path_(std::move(path)), decoded_(false) {}

std::unique_ptr<Texture2D> Texture2D::LoadPng(const std::string& fullPath) {
    const std::vector<uint8_t> bytes = BinaryFile::Read(fullPath, fullPath, "an image");
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n) || w <= 0 || h <= 0)
        return nullptr;
    if (w > kMaxSide || h > kMaxSide)
        throw FileError(fullPath, "", "",
                        "is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than the " +
                            std::to_string(kMaxSide) + " a side an image may have");
    return std::unique_ptr<Texture2D>(new Texture2D(w, h, fullPath));
}

std::unique_ptr<Texture2D> Texture2D::DecodePng(std::span<const uint8_t> bytes) {
    int w = 0, h = 0, n = 0;
    const int length = static_cast<int>(bytes.size());
    // The size test comes first, since `length` is only meaningful once the byte count is known to
    // be within the limit.
    if (bytes.size() > BinaryFile::kMaxBytes || !ChunksFit(bytes) ||
        !stbi_info_from_memory(bytes.data(), length, &w, &h, &n) || w <= 0 || h <= 0 || w > kMaxSide ||
        h > kMaxSide)
        return nullptr;
    // The final 4 asks for RGBA whatever channels the file has, which the copy below relies on.
    unsigned char* data = stbi_load_from_memory(bytes.data(), length, &w, &h, &n, 4);
    if (!data) return nullptr;
    std::vector<uint8_t> rgba(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return std::make_unique<Texture2D>(w, h, std::move(rgba));
}

const std::vector<uint8_t>& Texture2D::pixels() const {
    if (decoded_) return pixels_;
    // Set before the attempt, so a failed decode is warned about once and not retried on every
    // call.
    decoded_ = true;
    const size_t size = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    std::unique_ptr<Texture2D> decoded;
    try {
        decoded = DecodePng(BinaryFile::Read(path_, path_, "an image"));
    } catch (const FileError&) {
    }
    // The file may have changed since loading; pixels of another size would break the width *
    // height * 4 promise.
    if (decoded && decoded->width_ == width_ && decoded->height_ == height_) {
        pixels_ = std::move(decoded->pixels_);
    } else {
        Log::Warning("Texture could not be decoded: " + path_);
        pixels_.assign(size, 0);
    }
    return pixels_;
}

} // namespace Engine

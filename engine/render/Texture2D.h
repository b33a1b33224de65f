#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/files/Asset.h"

namespace Engine {

// An RGBA8 image from a PNG under the asset folder (or made in code). Loading reads only the size;
// the pixels are decoded the first time something asks for them, which is a renderer uploading the
// texture to the GPU, so a headless run never holds decoded images.
class Texture2D final : public Asset {
public:
    Texture2D(int width, int height, std::vector<uint8_t> rgba);
    // Images are drawn at a few hundred pixels; a larger side is a mistake or hostile, and its
    // decoded pixels would be gigabytes.
    static constexpr int kMaxSide = 8192;

    // Null when the file is not a PNG; a FileError naming it when it cannot be read (missing, not
    // a regular file, past the size binary files may have) or is past kMaxSide.
    static std::unique_ptr<Texture2D> LoadPng(const std::string& fullPath);
    // The pixels of a PNG held in memory, decoded now; null when they are not a PNG within kMaxSide.
    static std::unique_ptr<Texture2D> DecodePng(std::span<const uint8_t> bytes);

    int width() const { return width_; }
    int height() const { return height_; }
    // width * height * 4 bytes, top row first. A file that has gone bad since it was loaded reads
    // as transparent, with a warning.
    const std::vector<uint8_t>& pixels() const;
    bool IsDecoded() const { return decoded_; }
    // GPU handle owned by the renderer; 0 until uploaded.
    uint32_t gpuHandle = 0;

private:
    Texture2D(int width, int height, std::string path);

    int width_;
    int height_;
    std::string path_;
    mutable std::vector<uint8_t> pixels_;
    mutable bool decoded_ = true;
};

} // namespace Engine

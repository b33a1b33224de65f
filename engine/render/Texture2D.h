#pragma once
#include <cstdint>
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
    // Null when the file is missing or is not a PNG.
    static std::unique_ptr<Texture2D> LoadPng(const std::string& fullPath);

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

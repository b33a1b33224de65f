#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/Asset.h"

namespace Engine {

// An RGBA8 image from a PNG under the asset folder (or made in code). Pixels are decoded when the
// texture is loaded; the window uploads them to the GPU on first use.
class Texture2D final : public Asset {
public:
    Texture2D(int width, int height, std::vector<uint8_t> rgba);
    static std::unique_ptr<Texture2D> LoadPng(const std::string& fullPath);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // GPU handle owned by the renderer; 0 until uploaded.
    uint32_t gpuHandle = 0;

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

} // namespace Engine

/*
 * Reads a PNG in two steps: LoadPng takes only the size from the file, and the first pixels() call
 * decodes it into a cache that later calls return.
 */
#include "engine/render/Texture2D.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "engine/core/Log.h"

namespace Engine {

Texture2D::Texture2D(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {}

Texture2D::Texture2D(int width, int height, std::string path)
    : width_(width), height_(height), path_(std::move(path)), decoded_(false) {}

std::unique_ptr<Texture2D> Texture2D::LoadPng(const std::string& fullPath) {
    int w = 0, h = 0, n = 0;
    if (!stbi_info(fullPath.c_str(), &w, &h, &n) || w <= 0 || h <= 0) return nullptr;
    return std::unique_ptr<Texture2D>(new Texture2D(w, h, fullPath));
}

const std::vector<uint8_t>& Texture2D::pixels() const {
    if (decoded_) return pixels_;
    // Set before decoding, so a file that fails is tried and warned about only once.
    decoded_ = true;
    const size_t size = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path_.c_str(), &w, &h, &n, 4);
    // Different dimensions count as a failure, since callers already rely on width_ and height_ to
    // size the data.
    if (data && w == width_ && h == height_) {
        pixels_.assign(data, data + size);
    } else {
        Log::Warning("Texture could not be decoded: " + path_);
        pixels_.assign(size, 0);
    }
    stbi_image_free(data);
    return pixels_;
}

} // namespace Engine

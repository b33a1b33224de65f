// PNG images: the input is decoded as an image file's bytes would be when a texture is first drawn.
// A refused image is null; a read out of bounds or a decode past the size limit is a crash.
#include <cstdlib>

#include "engine/render/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = Engine::Texture2D::DecodePng({data, size});
    if (image &&
        (image->width() > Engine::Texture2D::kMaxSide || image->height() > Engine::Texture2D::kMaxSide))
        std::abort();
    return 0;
}

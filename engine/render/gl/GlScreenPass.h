#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/ScreenDrawList.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlFontAtlas.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlQuadBatch.h"
#include "engine/render/gl/GlResources.h"
#include "engine/render/gl/GlState.h"
#include <glm/mat4x4.hpp>

namespace Engine {

// The screen draw list over the finished world, in pixels: the UI's images and its text, laid out
// here from font atlases baked on first use. The screen is many small quads in a handful of
// textures, so its programs pick the texture per vertex and the whole screen goes in a call or
// two.
class GlScreenPass {
public:
    GlScreenPass() = default;
    GlScreenPass(const GlScreenPass&) = delete;
    GlScreenPass& operator=(const GlScreenPass&) = delete;

    // Needs a current context; false with `error` set when a shader does not build. Binds
    // through `state`, draws through `batch` and uploads through `resources`, which must outlive
    // this.
    bool Initialize(GlState& state, GlQuadBatch& batch, GlResources& resources, const std::string& header,
                    std::string& error);
    // `screen` over the frame bound now, `widthPx` x `heightPx`.
    void Draw(const ScreenDrawList& screen, int widthPx, int heightPx);

private:
    struct LineSpan {
        size_t start;
        size_t length;
    };
    struct FontBake {
        std::string font;
        int bake;
        std::unique_ptr<GlFontAtlas> atlas;
    };

    void DrawText(const ScreenDrawList::TextRun& run);
    // The lines of textScratch_ into lineSpans_, broken at '\n' and, with `maxWidth` above 0,
    // between words; a word wider than that alone keeps a line of its own rather than being cut.
    void LayOutLines(const GlFontAtlas& atlas, float maxWidth);
    // The bake nearest `pixelSize` for the font, made on first use; null if the font is missing.
    const GlFontAtlas* Atlas(std::string_view font, float pixelSize);

    GlState* state_ = nullptr;
    GlQuadBatch* batch_ = nullptr;
    GlResources* resources_ = nullptr;
    // The programs of 1, 2, 4 and 8 texture slots, and where each takes its matrix.
    std::array<GlProgram, 4> programs_;
    std::array<GLint, 4> mvp_{};
    // The frame's pixel matrix, for the programs as the batch puts them in place.
    glm::mat4 pixels_{1};
    // Scratch kept from frame to frame so a steady frame does not allocate for it.
    std::u32string textScratch_;
    std::vector<LineSpan> lineSpans_;
    // A handful at most: a list searched in place needs no key made for each lookup.
    std::vector<FontBake> fonts_;
};

} // namespace Engine

#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/gl/GlApi.h"
#include <glm/vec2.hpp>

namespace Engine {

// One font baked at one pixel size into a GL texture (white, coverage in alpha), with the metrics
// needed to lay text out. Text at other sizes scales the nearest bake, so a handful of atlases
// serve every label.
class GlFontAtlas {
public:
    struct Glyph {
        // The quad around the pen at the baseline, y up, in baked pixels.
        glm::vec2 min{0};
        glm::vec2 max{0};
        glm::vec2 uvMin{0};
        glm::vec2 uvMax{0};
        float advance = 0;
    };

    // Null when the font file cannot be read (missing, not a regular file, past the size binary
    // files may have) or parsed.
    static std::unique_ptr<GlFontAtlas> Bake(const std::string& ttfPath, float pixelHeight);
    ~GlFontAtlas();
    GlFontAtlas(const GlFontAtlas&) = delete;
    GlFontAtlas& operator=(const GlFontAtlas&) = delete;

    // A glyph for every code point: characters the atlas lacks show as '?'.
    const Glyph& Find(char32_t codepoint) const;
    // Baked pixels the pen moves between two neighbours beyond their advances.
    float Kerning(char32_t left, char32_t right) const;
    // Baked pixels a line takes, kerning included.
    float LineWidth(std::u32string_view line) const;

    float bakedSize() const { return bakedSize_; }
    // Above and below the baseline (descent is negative) and between lines, in baked pixels.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    GLuint texture() const { return texture_; }

    // Malformed bytes become U+FFFD, which then draws as '?'.
    static std::u32string DecodeUtf8(std::string_view text);
    // The same into `out`, whose storage a caller laying text out every frame keeps.
    static void DecodeUtf8(std::string_view text, std::u32string& out);

private:
    GlFontAtlas() = default;

    std::vector<unsigned char> fontData_;
    // stb_truetype's font info, kept for kerning; opaque here so its header stays in the source.
    std::vector<unsigned char> fontInfo_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    float bakedSize_ = 0;
    float scale_ = 0;
    float ascent_ = 0;
    float descent_ = 0;
    float lineGap_ = 0;
    GLuint texture_ = 0;
};

} // namespace Engine

/*
 * Bakes a TrueType font into a single texture of packed glyphs and answers layout questions in
 * pixels at the baked size. Bake does all the file, packing and GL work, so it needs a current GL
 * context. Afterwards text goes through DecodeUtf8 to code points, which Find, Kerning and
 * LineWidth measure from the stored glyph table and font data.
 */
#include "engine/render/gl/GlFontAtlas.h"

#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "engine/core/FileError.h"
#include "engine/files/BinaryFile.h"

namespace Engine {
namespace {

// Printable ASCII and Latin-1, which covers the game's labels and prices.
struct Range {
    char32_t first;
    int count;
};
// Each pair is a first code point and a count: 32 to 126, then 160 to 255. The first must keep
// covering '?', which Find falls back on.
constexpr Range kRanges[] = {{32, 95}, {160, 96}};

const stbtt_fontinfo& Info(const std::vector<unsigned char>& storage) {
    return *reinterpret_cast<const stbtt_fontinfo*>(storage.data());
}

} // namespace

std::unique_ptr<GlFontAtlas> GlFontAtlas::Bake(const std::string& ttfPath, float pixelHeight) {
    std::unique_ptr<GlFontAtlas> atlas(new GlFontAtlas());
    try {
        atlas->fontData_ = BinaryFile::Read(ttfPath, ttfPath, "a font");
    } catch (const FileError&) {
        return nullptr;
    }
    atlas->fontInfo_.resize(sizeof(stbtt_fontinfo));
    auto* info = reinterpret_cast<stbtt_fontinfo*>(atlas->fontInfo_.data());
    const unsigned char* data = atlas->fontData_.data();
    // The font info keeps pointing into `fontData_`, so those bytes must stay unmoved for as long
    // as Kerning may be called.
    if (!stbtt_InitFont(info, data, stbtt_GetFontOffsetForIndex(data, 0))) return nullptr;

    atlas->bakedSize_ = pixelHeight;
    // Converts font units to pixels; the metrics below and Kerning share this factor.
    atlas->scale_ = stbtt_ScaleForPixelHeight(info, pixelHeight);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &lineGap);
    atlas->ascent_ = static_cast<float>(ascent) * atlas->scale_;
    atlas->descent_ = static_cast<float>(descent) * atlas->scale_;
    atlas->lineGap_ = static_cast<float>(lineGap) * atlas->scale_;

    // The atlas grows until every glyph fits; a square about twelve glyphs wide is a close first guess.
    int width = 256;
    // A pixel height of 32 needs 384, so the width becomes 512 and the first try is 512 x 256.
    while (width < static_cast<int>(pixelHeight) * 12)
        width *= 2;
    int height = width / 2;
    std::vector<unsigned char> coverage;
    std::vector<stbtt_packedchar> packed[std::size(kRanges)];
    for (;;) {
        coverage.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        stbtt_pack_context pack;
        // One texel of padding keeps linear filtering from picking up a neighbouring glyph.
        stbtt_PackBegin(&pack, coverage.data(), width, height, 0, 1, nullptr);
        bool fits = true;
        for (size_t r = 0; r < std::size(kRanges); ++r) {
            packed[r].assign(static_cast<size_t>(kRanges[r].count), {});
            // Once one range fails, the rest are skipped; the next, larger try packs everything
            // afresh.
            fits =
                fits && stbtt_PackFontRange(&pack, data, 0, pixelHeight, static_cast<int>(kRanges[r].first),
                                            kRanges[r].count, packed[r].data());
        }
        stbtt_PackEnd(&pack);
        if (fits) break;
        // Height catches up before width doubles again: 512 x 256, 512 x 512, 1024 x 512. Growing
        // past 8192 wide gives up with null.
        if (height < width)
            height *= 2;
        else
            width *= 2;
        if (width > 8192) return nullptr;
    }

    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (size_t r = 0; r < std::size(kRanges); ++r)
        for (int i = 0; i < kRanges[r].count; ++i) {
            const stbtt_packedchar& p = packed[r][static_cast<size_t>(i)];
            Glyph g;
            // The packer measures y downwards from the baseline, while glyph boxes here have y
            // upwards. Offsets of -20 and 4 become a box from -4 to 20.
            g.min = {p.xoff, -p.yoff2};
            g.max = {p.xoff2, -p.yoff};
            // Atlas rows go up the texture from t = 0, so a glyph's top row has the smaller t.
            g.uvMin = {static_cast<float>(p.x0) / w, static_cast<float>(p.y1) / h};
            g.uvMax = {static_cast<float>(p.x1) / w, static_cast<float>(p.y0) / h};
            g.advance = p.xadvance;
            atlas->glyphs_[kRanges[r].first + static_cast<char32_t>(i)] = g;
        }

    // White texels carrying coverage as alpha let text share the tinted-quad shader with images.
    std::vector<unsigned char> rgba(coverage.size() * 4, 255);
    for (size_t i = 0; i < coverage.size(); ++i)
        rgba[i * 4 + 3] = coverage[i];
    glGenTextures(1, &atlas->texture_);
    glBindTexture(GL_TEXTURE_2D, atlas->texture_);
    // This setting and the texture binding remain in the GL context after Bake returns.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Only level 0 is uploaded, and the default minifying filter expects mipmaps, so without this
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return atlas;
}

GlFontAtlas::~GlFontAtlas() {
    if (texture_) glDeleteTextures(1, &texture_);
}

// Code points outside the baked ranges, including the U+FFFD that DecodeUtf8 emits for bad bytes,
// come back as the '?' glyph.
const GlFontAtlas::Glyph& GlFontAtlas::Find(char32_t codepoint) const {
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) return it->second;
    return glyphs_.at(U'?');
}

// Looks the pair up by its own code points, even where Find would substitute '?' for one of them.
float GlFontAtlas::Kerning(char32_t left, char32_t right) const {
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&Info(fontInfo_), static_cast<int>(left),
                                                            static_cast<int>(right))) *
           scale_;
}

// Sums advances plus kerning between neighbours, with none after the last glyph; an empty line is
// 0 wide. Lines must already be split, because a '\n' would be measured as '?'.
float GlFontAtlas::LineWidth(std::u32string_view line) const {
    float width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        width += Find(line[i]).advance;
        if (i + 1 < line.size()) width += Kerning(line[i], line[i + 1]);
    }
    return width;
}

std::u32string GlFontAtlas::DecodeUtf8(std::string_view text) {
    std::u32string out;
    DecodeUtf8(text, out);
    return out;
}

// Replaces the contents of `out`, so a caller can reuse one string.
void GlFontAtlas::DecodeUtf8(std::string_view text, std::u32string& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xE  ? 2
                    : (lead >> 3) == 0x1E ? 3
                                          : -1;
        // A stray continuation byte, or a sequence cut off by the end of the text, costs one
        // U+FFFD per byte.
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte. For C3 A9, `extra` is 1, the lead
        // gives 3, and 3 * 64 + 41 is 233, é.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = ok && (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(ok ? cp : U'\uFFFD');
        // After a bad sequence only the lead is skipped, so C3 41 yields U+FFFD and then 'A'
        // instead of swallowing the letter.
        i += ok ? static_cast<size_t>(extra) + 1 : 1;
    }
}

} // namespace Engine

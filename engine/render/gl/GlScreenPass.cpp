#include "engine/render/gl/GlScreenPass.h"

#include <cmath>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/gl/GlUnlitShader.h"

namespace Engine {
namespace {

// The screen's programs pick among the quad batch's texture slots: a sampler array may only be
// indexed by a constant, so the slot chooses its sampler by branching. A software rasterizer runs
// every branch for every fragment, so each draw takes the program of the fewest slots that holds
// its textures (1, 2, 4 or 8). The gradients are taken outside the branches, where they are
// defined, so mipmaps still apply.
constexpr std::array<int, 4> kScreenSlots = {1, 2, 4, GlQuadBatch::kTextureSlots};

std::string ScreenFragment(int slots) {
    std::string source = "in vec2 vUv;\nin vec4 vColor;\nflat in float vSlot;\nuniform sampler2D uTextures[" +
                         std::to_string(slots) + "];\nout vec4 fragColor;\nvoid main() {\n";
    if (slots == 1) return source + "    fragColor = vColor * texture(uTextures[0], vUv);\n}\n";
    source += "    vec2 dx = dFdx(vUv), dy = dFdy(vUv);\n    int slot = int(vSlot + 0.5);\n"
              "    vec4 texel = textureGrad(uTextures[0], vUv, dx, dy);\n";
    for (int i = 1; i < slots; ++i)
        source += "    if (slot == " + std::to_string(i) + ") texel = textureGrad(uTextures[" +
                  std::to_string(i) + "], vUv, dx, dy);\n";
    return source + "    fragColor = vColor * texel;\n}\n";
}

// Text is baked at these heights and scaled from the nearest, which keeps edges crisp from small
// labels up to big titles with only two atlases per font.
constexpr int kSmallBake = 32;
constexpr int kLargeBake = 96;
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFallbackFont = "DejaVuSans";

GlQuadBatch::Vertex V(const ScreenDrawList::Vertex& v) { return GlQuadBatch::At(v.position, v.uv, v.color); }

} // namespace

bool GlScreenPass::Initialize(GlState& state, GlQuadBatch& batch, GlResources& resources,
                              const std::string& header, std::string& error) {
    state_ = &state;
    batch_ = &batch;
    resources_ = &resources;
    std::array<GLint, GlQuadBatch::kTextureSlots> units{};
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<GLint>(i);
    for (size_t i = 0; i < kScreenSlots.size(); ++i) {
        if (!programs_[i].Build(header, kUnlitVertex, ScreenFragment(kScreenSlots[i]).c_str(),
                                kUnlitAttributes, error))
            return false;
        programs_[i].Use(state);
        mvp_[i] = programs_[i].Uniform("uMvp");
        glUniform1iv(programs_[i].Uniform("uTextures"), kScreenSlots[i], units.data());
    }
    return true;
}

void GlScreenPass::Draw(const ScreenDrawList& screen, int widthPx, int heightPx) {
    // The screen is many small quads in a handful of textures, so its programs pick the texture
    // per vertex and the whole screen goes in a call or two; the world's full-frame passes keep a
    // program of one texture, whose fragments sample just that one.
    batch_->Flush();
    state_->Enable(GL_DEPTH_TEST, false);
    state_->Enable(GL_CULL_FACE, false);
    state_->Enable(GL_BLEND, true);
    state_->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    pixels_ = glm::ortho(0.f, static_cast<float>(widthPx), 0.f, static_cast<float>(heightPx), -1.f, 1.f);
    batch_->SetTextureSlots(GlQuadBatch::kTextureSlots, [this](int used) {
        size_t p = 0;
        while (kScreenSlots[p] < used)
            ++p;
        programs_[p].Use(*state_);
        programs_[p].Set(mvp_[p], pixels_);
    });

    const std::vector<ScreenDrawList::Vertex>& vertices = screen.vertices();
    for (const ScreenDrawList::Command& command : screen.commands()) {
        if (command.kind == ScreenDrawList::Command::Kind::Text) {
            DrawText(screen.texts()[command.textIndex]);
            continue;
        }
        batch_->SetTexture(resources_->TextureFor(command.texture));
        for (size_t i = command.firstVertex; i + 2 < command.firstVertex + command.vertexCount; i += 3)
            batch_->AddTriangle(V(vertices[i]), V(vertices[i + 1]), V(vertices[i + 2]));
    }
    batch_->SetTextureSlots(1);
}

void GlScreenPass::DrawText(const ScreenDrawList::TextRun& run) {
    const Rect& rect = run.rect;
    const float pixelSize = run.pixelSize;
    const glm::vec4& color = run.color;
    if (run.text.empty() || pixelSize <= 0.f || color.a <= 0.f) return;
    const GlFontAtlas* atlas = Atlas(run.font, pixelSize);
    if (!atlas) return;
    const float s = pixelSize / atlas->bakedSize();
    GlFontAtlas::DecodeUtf8(run.text, textScratch_);
    LayOutLines(*atlas, run.wrap && rect.width() > 0 ? rect.width() / s : 0.f);
    const std::u32string_view text = textScratch_;
    const auto lineCount = static_cast<float>(lineSpans_.size());

    const float lineHeight = atlas->lineHeight() * s, ascent = atlas->ascent() * s,
                descent = atlas->descent() * s;
    const float blockHeight = ascent - descent + lineHeight * (lineCount - 1);
    const int a = static_cast<int>(run.alignment);
    const int vertical = a / 3, horizontal = a % 3;
    float baseline = vertical == 0   ? rect.max().y - ascent
                     : vertical == 1 ? rect.center().y + blockHeight * 0.5f - ascent
                                     : rect.min().y - descent + lineHeight * (lineCount - 1);

    batch_->SetTexture(atlas->texture());
    for (const LineSpan& span : lineSpans_) {
        const std::u32string_view line = text.substr(span.start, span.length);
        const float width = atlas->LineWidth(line) * s;
        float pen = horizontal == 0   ? rect.min().x
                    : horizontal == 1 ? rect.center().x - width * 0.5f
                                      : rect.max().x - width;
        // Whole pixels for the pen and baseline keep small text sharp.
        pen = std::round(pen);
        const float y = std::round(baseline);
        for (size_t i = 0; i < line.size(); ++i) {
            const GlFontAtlas::Glyph& g = atlas->Find(line[i]);
            if (g.max.x > g.min.x && g.max.y > g.min.y) {
                const glm::vec2 lo{pen + g.min.x * s, y + g.min.y * s},
                    hi{pen + g.max.x * s, y + g.max.y * s};
                batch_->AddQuad(GlQuadBatch::At(lo, g.uvMin, color),
                                GlQuadBatch::At(glm::vec2(hi.x, lo.y), {g.uvMax.x, g.uvMin.y}, color),
                                GlQuadBatch::At(hi, g.uvMax, color),
                                GlQuadBatch::At(glm::vec2(lo.x, hi.y), {g.uvMin.x, g.uvMax.y}, color));
            }
            pen += g.advance * s;
            if (i + 1 < line.size()) pen += atlas->Kerning(line[i], line[i + 1]) * s;
        }
        baseline -= lineHeight;
    }
}

void GlScreenPass::LayOutLines(const GlFontAtlas& atlas, float maxWidth) {
    // A carriage return draws nothing; taking it out keeps every line one stretch of the text.
    std::erase(textScratch_, U'\r');
    const std::u32string_view text = textScratch_;
    lineSpans_.clear();
    size_t lineStart = 0;
    while (true) {
        size_t lineEnd = text.find(U'\n', lineStart);
        if (lineEnd == std::u32string_view::npos) lineEnd = text.size();
        if (maxWidth <= 0.f) {
            lineSpans_.push_back({lineStart, lineEnd - lineStart});
        } else {
            // Greedy: words join the line while it fits. The line so far and the next word are
            // neighbours in the text, one space apart, so each candidate is a stretch of it.
            size_t current = lineStart, currentEnd = lineStart;
            bool empty = true;
            for (size_t start = lineStart; start <= lineEnd;) {
                size_t end = text.find(U' ', start);
                if (end == std::u32string_view::npos || end > lineEnd) end = lineEnd;
                const size_t from = empty ? start : current;
                if (!empty && atlas.LineWidth(text.substr(from, end - from)) > maxWidth) {
                    lineSpans_.push_back({current, currentEnd - current});
                    current = start;
                } else {
                    current = from;
                }
                currentEnd = end;
                empty = currentEnd == current;
                start = end + 1;
            }
            lineSpans_.push_back({current, currentEnd - current});
        }
        if (lineEnd == text.size()) break;
        lineStart = lineEnd + 1;
    }
}

const GlFontAtlas* GlScreenPass::Atlas(std::string_view font, float pixelSize) {
    const int bake = pixelSize <= 48.f ? kSmallBake : kLargeBake;
    for (const FontBake& baked : fonts_)
        if (baked.bake == bake && baked.font == font) return baked.atlas.get();
    // Fonts are named as the game authors them; an unknown name falls back rather than hiding text.
    const std::string name(font);
    auto atlas = GlFontAtlas::Bake(kFontFolder + name + ".ttf", static_cast<float>(bake));
    if (!atlas && name != kFallbackFont)
        atlas =
            GlFontAtlas::Bake(std::string(kFontFolder) + kFallbackFont + ".ttf", static_cast<float>(bake));
    // The bake bound its texture outside the mirror.
    state_->Forget();
    fonts_.push_back({name, bake, std::move(atlas)});
    return fonts_.back().atlas.get();
}

} // namespace Engine

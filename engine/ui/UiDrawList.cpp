#include "engine/ui/UiDrawList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/core/Context.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DebugOverlay.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine {
namespace {

// Debug labels use the font that is always there.
constexpr const char* kLabelFont = "DejaVuSans";

// The canvases' graphics of this frame, in storage kept from frame to frame.
struct DrawnGraphics {
    std::vector<Graphic*> list;
};

// Where a ray from the rect's centre at `angle` (clockwise from straight up) leaves the rect.
glm::vec2 RadialEdgePoint(const Rect& rect, float angle) {
    const glm::vec2 half = rect.size * 0.5f;
    const glm::vec2 dir{std::sin(angle), std::cos(angle)};
    float t = std::numeric_limits<float>::max();
    if (std::abs(dir.x) > 1e-6f) t = std::min(t, half.x / std::abs(dir.x));
    if (std::abs(dir.y) > 1e-6f) t = std::min(t, half.y / std::abs(dir.y));
    return rect.center() + dir * t;
}

void AddImage(ScreenDrawList& out, const Image& image) {
    Rect rect = image.rectTransform()->ScreenRect();
    const glm::vec4 color = image.EffectiveColor();
    if (color.a <= 0.f || rect.width() <= 0 || rect.height() <= 0) return;
    const Sprite* sprite = image.sprite.Get();
    Texture2D* texture = sprite ? sprite->texture() : nullptr;
    glm::vec2 uvLo{0}, uvHi{1};
    if (sprite && texture) {
        const glm::vec4 r = sprite->rect();
        const glm::vec2 texSize(texture->width(), texture->height());
        uvLo = glm::vec2(r.x, r.y) / texSize;
        uvHi = glm::vec2(r.x + r.z, r.y + r.w) / texSize;
        if (image.preserveAspect && r.z > 0 && r.w > 0) {
            const float spriteAspect = r.z / r.w;
            glm::vec2 fitted = rect.size;
            if (rect.width() / rect.height() > spriteAspect)
                fitted.x = rect.height() * spriteAspect;
            else
                fitted.y = rect.width() / spriteAspect;
            rect = {rect.center() - fitted * 0.5f, fitted};
        }
    }
    // The sprite's uvs stretch over the whole rect, so a partial fill shows the matching part of it.
    auto vertex = [&](glm::vec2 p) -> ScreenDrawList::Vertex {
        return {p, uvLo + (uvHi - uvLo) * ((p - rect.position) / rect.size), color};
    };

    const float fill = image.type == Image::Type::Filled ? std::clamp(image.fillAmount(), 0.f, 1.f) : 1.f;
    if (fill <= 0.f) return;
    if (image.type == Image::Type::Filled && image.fillMethod == Image::FillMethod::Radial360 && fill < 1.f) {
        // A fan from the centre, clockwise from the top; breaking it at the corners keeps every
        // triangle's outer edge on one side of the rect.
        const float end = fill * glm::two_pi<float>();
        const float cornerAngle = std::atan2(rect.width(), rect.height());
        std::array<float, 6> angles{0.f};
        size_t count = 1;
        for (float a : {cornerAngle, glm::pi<float>() - cornerAngle, glm::pi<float>() + cornerAngle,
                        glm::two_pi<float>() - cornerAngle})
            if (a < end) angles[count++] = a;
        angles[count++] = end;
        const glm::vec2 centre = rect.center();
        for (size_t i = 0; i + 1 < count; ++i)
            out.AddTriangle(texture, vertex(centre), vertex(RadialEdgePoint(rect, angles[i])),
                            vertex(RadialEdgePoint(rect, angles[i + 1])));
        return;
    }
    glm::vec2 lo = rect.min(), hi = rect.max();
    if (image.type == Image::Type::Filled && image.fillMethod == Image::FillMethod::Horizontal)
        hi.x = lo.x + rect.width() * fill;
    if (image.type == Image::Type::Filled && image.fillMethod == Image::FillMethod::Vertical)
        hi.y = lo.y + rect.height() * fill;
    out.AddQuad(texture, vertex(lo), vertex({hi.x, lo.y}), vertex(hi), vertex({lo.x, hi.y}));
}

void AddText(ScreenDrawList& out, const Text& text) {
    const RectTransform& rt = *text.rectTransform();
    const Rect screenRect = rt.ScreenRect();
    const Rect local = rt.rect();
    // Canvas units to pixels, including any scale on the way down (a popping label).
    const float scale = local.height() > 0  ? screenRect.height() / local.height()
                        : local.width() > 0 ? screenRect.width() / local.width()
                        : text.canvas()     ? text.canvas()->scaleFactor()
                                            : 1.f;
    out.AddText(text.font, text.text, screenRect, static_cast<float>(text.fontSize) * scale, text.alignment,
                text.EffectiveColor(), true);
}

} // namespace

void UiDrawList::Build(ScreenDrawList& out, int /*widthPx*/, int heightPx) {
    std::vector<Graphic*>& graphics = Context::Current().State<DrawnGraphics>().list;
    Canvas::GraphicsInDrawOrder(graphics);
    for (Graphic* g : graphics) {
        if (!g->rectTransform()) continue;
        if (auto* image = dynamic_cast<Image*>(g))
            AddImage(out, *image);
        else if (auto* text = dynamic_cast<Text*>(g))
            AddText(out, *text);
    }

    // Debug labels stay readable at any window size, with a shadow over bright scenery.
    const float labelSize = std::max(16.f, static_cast<float>(heightPx) / 48.f);
    for (const DebugLabel& label : DebugOverlay::labels()) {
        if (label.backdrop.a > 0) {
            const glm::vec2 lo = label.rect.position, hi = label.rect.position + label.rect.size;
            const glm::vec4 c = label.backdrop;
            out.AddQuad(nullptr, {lo, {0, 0}, c}, {{hi.x, lo.y}, {1, 0}, c}, {hi, {1, 1}, c},
                        {{lo.x, hi.y}, {0, 1}, c});
        }
        if (label.text.empty()) continue;
        const float size = label.fontSize > 0 ? label.fontSize : labelSize;
        Rect shadow = label.rect;
        shadow.position += glm::vec2(1, -1);
        out.AddText(kLabelFont, label.text, shadow, size, label.alignment, {0, 0, 0, label.color.a * 0.8f},
                    label.wrap);
        out.AddText(kLabelFont, label.text, label.rect, size, label.alignment, label.color, label.wrap);
    }
}

} // namespace Engine

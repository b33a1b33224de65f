/*
 * Turns lines and sprites into world-space quads for the shared batch, which a single program then
 * draws with the view-projection matrix. Both draw calls set the program, matrix and switches they
 * need before adding quads, and flush before returning, so their quads don't mix with a later
 * pass. Neither sets the blend function or the blend switch, so the caller's choice applies. The
 * scratch vectors are refilled on each use and carry nothing from one call to the next.
 */
#include "engine/render/gl/GlUnlitPass.h"

#include <algorithm>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/gl/GlUnlitShader.h"
#include "engine/scene/Transform.h"

namespace Engine {
namespace {

constexpr float kSpritePixelsPerUnit = 100.f;

// White when there is no material, so multiplying by it leaves the line's or sprite's own colour
// unchanged.
glm::vec4 MaterialColor(const Material* m) { return m ? m->color() : glm::vec4(1); }

// View space looks down negative z, so the sign is turned to make things in front positive and
// farther things larger.
float ViewDepth(const glm::mat4& view, const glm::vec3& world) { return -(view * glm::vec4(world, 1)).z; }

} // namespace

bool GlUnlitPass::Initialize(GlState& state, GlQuadBatch& batch, GlResources& resources,
                             const std::string& header, std::string& error) {
    state_ = &state;
    batch_ = &batch;
    resources_ = &resources;
    if (!program_.Build(header, kUnlitVertex, kUnlitFragment, kUnlitAttributes, error)) return false;
    mvp_ = program_.Uniform("uMvp");
    program_.Use(state);
    // glUniform1i writes to the program in use, so Use has to come first.
    glUniform1i(program_.Uniform("uTexture"), 0);
    return true;
}

void GlUnlitPass::DrawLines(const Camera& camera, const glm::mat4& viewProjection,
                            const std::vector<LineRenderer*>& lines) {
    // A ribbon shows both of its faces.
    state_->Enable(GL_CULL_FACE, false);
    program_.Use(*state_);
    program_.Set(mvp_, viewProjection);
    batch_->SetTexture(resources_->whiteTexture());
    const glm::vec3 eye = camera.transform().position();
    // The first column of the inverse view matrix is the camera's right axis in world space.
    const glm::vec3 cameraRight = glm::vec3(glm::inverse(camera.ViewMatrix())[0]);
    for (const LineRenderer* line : lines) {
        line->SmoothedPoints(linePoints_);
        // A ribbon needs two points to have a direction, and a width to have any area.
        if (linePoints_.size() < 2 || line->width <= 0.f) continue;
        const glm::vec4 color = line->color * MaterialColor(line->sharedMaterial());
        const float half = line->width * 0.5f;
        // Each point's side faces the camera: across both the curve and the way to the eye.
        lineSides_.resize(linePoints_.size());
        // Starts afresh for each line, so one whose first points give no usable side still gets a
        // width across the view.
        glm::vec3 lastSide = cameraRight;
        for (size_t i = 0; i < linePoints_.size(); ++i) {
            // The direction runs from the previous point to the next, and the ends use themselves
            // for the missing neighbour. With four points, point 0 uses 1 - 0, point 1 uses 2 - 0
            // and point 3 uses 3 - 2.
            const glm::vec3 along =
                linePoints_[std::min(i + 1, linePoints_.size() - 1)] - linePoints_[i > 0 ? i - 1 : 0];
            const glm::vec3 side = glm::cross(along, eye - linePoints_[i]);
            const float length = glm::length(side);
            // Where the curve points at the eye or does not move, the last good side serves.
            if (length > 1e-6f) lastSide = side / length;
            lineSides_[i] = lastSide * half;
        }
        // Neighbouring quads share the side computed at their common point, so the ribbon has no
        // gaps at its bends. Four points make three quads.
        for (size_t i = 0; i + 1 < linePoints_.size(); ++i) {
            const glm::vec3 &a = linePoints_[i], &b = linePoints_[i + 1];
            batch_->AddQuad(GlQuadBatch::At(a - lineSides_[i], {0, 0}, color),
                            GlQuadBatch::At(a + lineSides_[i], {1, 0}, color),
                            GlQuadBatch::At(b + lineSides_[i + 1], {1, 1}, color),
                            GlQuadBatch::At(b - lineSides_[i + 1], {0, 1}, color));
        }
    }
    batch_->Flush();
}

void GlUnlitPass::DrawSprites(const Camera& camera, const glm::mat4& viewProjection,
                              const std::vector<SpriteRenderer*>& sprites) {
    const glm::mat4 view = camera.ViewMatrix();
    std::vector<Item>& items = items_;
    items.clear();
    // A renderer without a sprite is dropped here, so the loop below can dereference it. The index
    // is the list's size before the push, which numbers the kept sprites 0, 1, 2 in scene order.
    for (SpriteRenderer* s : sprites)
        if (s->sprite)
            items.push_back({s->sortingOrder, ViewDepth(view, s->transform().position()), s,
                             static_cast<uint32_t>(items.size())});
    if (items.empty()) return;
    // Sorting order first, as authored; within one order the farther thing is drawn first.
    // Ties keep scene order through the index; a stable sort would borrow a buffer every frame.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        // Order 0 at depth 5 comes before order 1 at depth 50, while within order 0 depth 50 comes
        // before depth 5. Since no two indices are equal, no two items tie.
        if (a.order != b.order) return a.order < b.order;
        return a.depth != b.depth ? a.depth > b.depth : a.sceneIndex < b.sceneIndex;
    });

    program_.Use(*state_);
    program_.Set(mvp_, viewProjection);
    state_->Enable(GL_DEPTH_TEST, true);
    // Sprites can overlap with see-through texels; if they wrote depth, a nearer one could cut out
    // another that is drawn after it.
    state_->DepthMask(false);
    state_->Enable(GL_CULL_FACE, false);

    for (const Item& item : items) {
        if (item.sprite) {
            const SpriteRenderer& s = *item.sprite;
            const Sprite& sprite = *s.sprite;
            Texture2D* texture = sprite.texture();
            batch_->SetTexture(resources_->TextureFor(texture));
            const glm::vec4 r = sprite.rect();
            // Without a texture the rect's own size stands in, which avoids dividing by a missing
            // size.
            const glm::vec2 texSize =
                texture ? glm::vec2(texture->width(), texture->height()) : glm::vec2(r.z, r.w);
            const glm::vec2 size = glm::vec2(r.z, r.w) / kSpritePixelsPerUnit;
            // The pivot is a fraction of the size and lands on the local origin. A 200 x 100 texel
            // rect with pivot (0.25, 0) is 2 x 1 units, from (-0.5, 0) to (1.5, 1).
            glm::vec2 lo = -sprite.pivot() * size, hi = lo + size;
            // Flipping mirrors the sprite about its pivot, as turning a character around would.
            if (s.flipX) {
                // The same sprite flipped in x runs from -1.5 to 0.5. `hi` is rebuilt from the new
                // `lo`, so the order of these two lines matters.
                lo.x = -hi.x;
                hi.x = lo.x + size.x;
            }
            if (s.flipY) {
                lo.y = -hi.y;
                hi.y = lo.y + size.y;
            }
            glm::vec2 uvLo = glm::vec2(r.x, r.y) / texSize, uvHi = glm::vec2(r.x + r.z, r.y + r.w) / texSize;
            // Moving the corners only shifts the quad; swapping the texture coordinates is what
            // mirrors the picture.
            if (s.flipX) std::swap(uvLo.x, uvHi.x);
            if (s.flipY) std::swap(uvLo.y, uvHi.y);
            const glm::mat4& m = s.transform().localToWorldMatrix();
            auto corner = [&](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0, 1)); };
            const glm::vec4 color = s.color * MaterialColor(s.sharedMaterial());
            batch_->AddQuad(GlQuadBatch::At(corner(lo.x, lo.y), {uvLo.x, uvLo.y}, color),
                            GlQuadBatch::At(corner(hi.x, lo.y), {uvHi.x, uvLo.y}, color),
                            GlQuadBatch::At(corner(hi.x, hi.y), {uvHi.x, uvHi.y}, color),
                            GlQuadBatch::At(corner(lo.x, hi.y), {uvLo.x, uvHi.y}, color));
        }
    }
    batch_->Flush();
}

} // namespace Engine

/*
 * Converts points between world space and screen pixels, and keeps the list of enabled cameras
 * that main() picks from. WorldToScreenPoint goes through the view and projection matrices, while
 * ScreenToWorldPoint works back from the field of view or orthographic size without inverting the
 * projection, so the two must change together. The list lives in the engine context: OnEnable adds
 * to it, OnDisable and the destructor take away.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Context.h"
#include "engine/core/Screen.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace Engine {
namespace {
// The enabled cameras of the running engine, in the order they were enabled.
struct EnabledCameras {
    std::vector<Camera*> list;
};

std::vector<Camera*>& Enabled() { return Context::Current().State<EnabledCameras>().list; }

// TryCurrent allows for a camera destroyed while no context is current. Erasing an unlisted camera
// does nothing, so the destructor may follow OnDisable.
void Forget(Camera* c) {
    if (Context* context = Context::TryCurrent()) std::erase(context->State<EnabledCameras>().list, c);
}
} // namespace

Camera::~Camera() { Forget(this); }

void Camera::OnEnable() {
    if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
}

void Camera::OnDisable() { Forget(this); }

// Hands out the live list: enabling or disabling a camera while walking it invalidates the
// iterators.
const std::vector<Camera*>& Camera::allCameras() { return Enabled(); }

Camera* Camera::main() {
    for (Camera* c : Enabled())
        if (c->gameObject().CompareTag("MainCamera")) return c;
    return Enabled().empty() ? nullptr : Enabled().front();
}

float Camera::aspect() const {
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}
int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }

glm::mat4 Camera::ViewMatrix() const {
    // The camera looks along +Z, GL views look along -Z: mirror Z after undoing the camera's pose.
    // Scale on the camera's transform is deliberately ignored.
    const Transform& t = transform();
    // The translation applies first, then the rotation is undone; the conjugate is the inverse
    // only for a unit quaternion.
    glm::mat4 worldToCamera =
        glm::mat4_cast(glm::conjugate(t.rotation())) * glm::translate(glm::mat4(1), -t.position());
    return glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * worldToCamera;
}

glm::mat4 Camera::ProjectionMatrix() const {
    if (orthographic) {
        float h = orthographicSize, w = orthographicSize * aspect();
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    glm::vec4 view = ViewMatrix() * glm::vec4(world, 1);
    glm::vec4 clip = ProjectionMatrix() * view;
    // A point in the camera's own plane has no projection; put it at the centre rather than at
    // infinity.
    float w = std::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    glm::vec2 ndc = glm::vec2(clip) / w;
    // On a screen 800 pixels wide, ndc.x of -1, 0 and 1 gives 0, 400 and 800.
    return {(ndc.x + 1.f) * 0.5f * static_cast<float>(pixelWidth()),
            (ndc.y + 1.f) * 0.5f * static_cast<float>(pixelHeight()), -view.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    glm::vec2 ndc{screen.x / static_cast<float>(pixelWidth()) * 2.f - 1.f,
                  screen.y / static_cast<float>(pixelHeight()) * 2.f - 1.f};
    // Half the view's height at depth z: for 60 degrees and z = 10, tan(30 degrees) * 10 is about
    // 5.77. An orthographic view has the same height at every depth.
    float halfH = orthographic ? orthographicSize : std::tan(glm::radians(fieldOfView) * 0.5f) * screen.z;
    glm::vec4 view{ndc.x * halfH * aspect(), ndc.y * halfH, -screen.z, 1.f};
    return glm::vec3(glm::inverse(ViewMatrix()) * view);
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
    Ray ray;
    ray.origin = ScreenToWorldPoint({screen, nearClipPlane});
    // Orthographic rays run parallel; perspective rays fan out from the camera's position.
    ray.direction =
        orthographic ? transform().forward() : glm::normalize(ray.origin - transform().position());
    return ray;
}

void Camera::VisitFields(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClipPlane", nearClipPlane);
    v.Field("farClipPlane", farClipPlane);
    v.Field("orthographic", orthographic);
    v.Field("orthographicSize", orthographicSize);
    v.Field("depth", depth);
    v.Field("clearFlags", clearFlags);
    v.Field("backgroundColor", backgroundColor);
    v.Field("depthTextureMode", depthTextureMode);
}

} // namespace Engine

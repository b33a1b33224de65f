#pragma once
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/files/EnumTraits.h"
#include "engine/scene/Component.h"

namespace Engine {

enum class DepthTextureMode { None, Depth };
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// A half-line in world space; `direction` has unit length.
struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1};
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A view into the world. It looks along its transform's forward (+Z), with +X to the right of the
// screen and +Y up; screen points are pixels from the bottom-left corner of the Screen.
class Camera final : public Component {
public:
    ~Camera() override;

    // Vertical, in degrees.
    float fieldOfView = 60.f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    bool orthographic = false;
    // Half the height of the view in world units, when orthographic.
    float orthographicSize = 5.f;
    // Cameras draw in rising depth order.
    float depth = 0.f;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
    // Depth tells the window to keep a depth texture for shaders that fade by scene depth.
    DepthTextureMode depthTextureMode = DepthTextureMode::None;

    float aspect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    // World to view space, in the usual GL layout (looking down -Z).
    glm::mat4 ViewMatrix() const;
    // View space to clip space, depth in [-1, 1].
    glm::mat4 ProjectionMatrix() const;

    // Pixels; z is the distance in front of the camera along its forward (negative behind it).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // The inverse: screen pixels with z the distance in front of the camera.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    // From the near plane through the screen point.
    Ray ScreenPointToRay(glm::vec2 screen) const;

    // The first enabled camera tagged "MainCamera", otherwise the first enabled camera; null when
    // there is none.
    static Camera* main();
    // Enabled cameras in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    void OnEnable() override;
    void OnDisable() override;
    void VisitFields(FieldVisitor& v) override;
};

} // namespace Engine

ENGINE_ENUM(Engine::DepthTextureMode, {"None", 0}, {"Depth", 1})
ENGINE_ENUM(Engine::CameraClearFlags, {"Skybox", 0}, {"SolidColor", 1}, {"Depth", 2}, {"Nothing", 3})

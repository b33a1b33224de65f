/*
 * Looks up the camera on its own object at Start, replacing whatever `cam` held; without a camera
 * it does nothing more.
 */
#include "game/presentation/DepthTexture.h"

#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"

void DepthTexture::VisitFields(Engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("cam", cam);
}

void DepthTexture::Start() {
    cam = Engine::Ref<Engine::Camera>(gameObject().GetComponent<Engine::Camera>());
    if (Engine::Camera* camera = cam.Get()) camera->depthTextureMode = Engine::DepthTextureMode::Depth;
}

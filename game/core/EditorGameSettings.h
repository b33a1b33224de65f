#pragma once
#include "engine/files/Asset.h"
#include "engine/files/FieldVisitor.h"
#include "game/core/ControllerType.h"

// Game-wide values the designers set: the input style and the delays before the result panels.
class EditorGameSettings : public Engine::DataAsset {
public:
    Orvo::Managers::ControllerType controllerType = Orvo::Managers::ControllerType::Tap;
    bool startFromGameScene = false;
    float failPanelAppearTime = 1.0f;
    float successPanelAppearTime = 1.0f;

    void VisitFields(Engine::FieldVisitor& v) override {
        v.Field("controllerType", controllerType);
        v.Field("startFromGameScene", startFromGameScene);
        v.Field("failPanelAppearTime", failPanelAppearTime);
        v.Field("successPanelAppearTime", successPanelAppearTime);
    }
};

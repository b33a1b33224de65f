#pragma once
#include "engine/scene/Component.h"
#include "engine/timers/Subscription.h"

// Asks the publisher's SDK for an interstitial every 30 seconds, from its first frame until it
// is disabled (enabling it again does not restart the timer).
class AdsController : public Engine::Component {
public:
    static constexpr float kAdInterval = 30.f;

    void Start() override;

private:
    void GetAds();

    Engine::Subscription adsCallerRX;
};

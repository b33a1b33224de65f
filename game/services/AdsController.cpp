#include "game/services/AdsController.h"

#include "engine/core/Log.h"
#include "engine/publisher/PublisherSdk.h"
#include "engine/timers/Observable.h"

void AdsController::Start() { GetAds(); }

void AdsController::GetAds() {
    if (adsCallerRX) adsCallerRX.Dispose();
    adsCallerRX = Engine::Observable::Interval(kAdInterval).TakeUntilDisable(this).Subscribe([](int64_t) {
        Engine::Log::Info("Ad Call");
        // An ad that cannot be had is never the game's problem: the timer goes on.
        try {
            Engine::PublisherSdk::ShowInterstitial([] {}, -1.f, false);
        } catch (...) {
            Engine::Log::Warning("Couldnt load ad");
        }
    });
}

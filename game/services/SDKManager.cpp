/*
 * Turns level events from the bus into calls to the publisher's SDK. Initialize starts the SDK
 * before it registers the three listeners, so no event handled here reaches the SDK ahead of its
 * setup. OnDestroy takes the listeners off the manager they were registered with.
 */
#include "game/services/SDKManager.h"

#include "engine/core/Log.h"
#include "engine/publisher/PublisherSdk.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"

namespace Orvo::Managers {

using Events::EventListener;

void SDKManager::Initialize() {
    // Without this guard a second call would register the listeners again.
    if (isInitialized) return;
    Engine::PublisherSdk::Initialize();
    MainManager* main = MainManager::Instance();
    auto* bus = main->EventManager();
    bus->Register(EventTypes::LevelStart, EventListener::Of<&SDKManager::LogLevelStartEvent>(this), false);
    bus->Register(EventTypes::LevelFail, EventListener::Of<&SDKManager::LogLevelFailEvent>(this), false);
    bus->Register(EventTypes::LevelSuccess, EventListener::Of<&SDKManager::LogLevelCompleteEvent>(this),
                  false);
    registeredWith = Engine::Ref<MainManager>(main);
    isInitialized = true;
}

void SDKManager::LogLevelStartEvent(Events::EventArgs* levelNumber) {
    // The cast gives null both for a missing record and for one of another type, so both end in
    // the error below.
    auto* level = dynamic_cast<Events::IntArgs*>(levelNumber);
    if (!level) {
        Engine::Log::Error("SDKManager: LevelStart came without its level number; nothing reported");
        return;
    }
    Engine::PublisherSdk::GameStarted(level->value);
}

void SDKManager::LogLevelFailEvent(Events::EventArgs*) { Engine::PublisherSdk::GameFinished(false, 0); }

void SDKManager::LogLevelCompleteEvent(Events::EventArgs*) { Engine::PublisherSdk::GameFinished(true, 0); }

void SDKManager::OnDestroy() {
    if (auto* main = registeredWith.Get(); main && main->EventManager()) {
        auto* bus = main->EventManager();
        // The listener is rebuilt from the same method and object that Initialize used, which is
        // what identifies it to the bus.
        bus->Unregister(EventTypes::LevelStart, EventListener::Of<&SDKManager::LogLevelStartEvent>(this));
        bus->Unregister(EventTypes::LevelFail, EventListener::Of<&SDKManager::LogLevelFailEvent>(this));
        bus->Unregister(EventTypes::LevelSuccess,
                        EventListener::Of<&SDKManager::LogLevelCompleteEvent>(this));
    }
    MonoSingleton<SDKManager>::OnDestroy();
}

} // namespace Orvo::Managers

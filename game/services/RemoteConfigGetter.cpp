/*
 * Pulls a value into each listed variable, first during Initialize and then through a LevelLoaded
 * listener on the event bus. Initialize keeps the manager it registered with, and OnDestroy takes
 * the listener off that same manager's bus.
 */
#include "game/services/RemoteConfigGetter.h"

#include "engine/files/FieldVisitor.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"

using Orvo::Managers::MainManager;
using Orvo::Managers::Events::EventListener;

void RemoteConfigGetter::VisitFields(Engine::FieldVisitor& v) { v.Field("variables", variables); }

void RemoteConfigGetter::Initialize() {
    MainManager* main = MainManager::Instance();
    main->EventManager()->Register(EventTypes::LevelLoaded,
                                   EventListener::Of<&RemoteConfigGetter::OnLevelLoaded>(this), false);
    registeredWith = Engine::Ref<MainManager>(main);
    GetVariablesFromRemote();
}

void RemoteConfigGetter::GetVariablesFromRemote() {
    // An empty slot in the list is skipped.
    for (auto& variable : variables)
        if (auto* v = variable.Get()) v->GetFromRemote();
}

void RemoteConfigGetter::OnLevelLoaded(Orvo::Managers::Events::EventArgs*) { GetVariablesFromRemote(); }

void RemoteConfigGetter::OnDestroy() {
    // If Initialize never ran, the reference is empty and there is nothing to take off.
    if (auto* main = registeredWith.Get(); main && main->EventManager())
        main->EventManager()->Unregister(EventTypes::LevelLoaded,
                                         EventListener::Of<&RemoteConfigGetter::OnLevelLoaded>(this));
}

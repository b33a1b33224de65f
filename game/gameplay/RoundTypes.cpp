/*
 * Registers the components of a round with the engine's type registry, each under a string equal
 * to its class name.
 */
#include "game/gameplay/GameplayTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/gameplay/GameClassesReferences.h"
#include "game/gameplay/GameFlowManager.h"
#include "game/gameplay/HookController.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/LevelInfo.h"
#include "game/gameplay/MagnetChecker.h"
#include "game/ui/TutorialController.h"

namespace Orvo {

void RegisterRoundTypes() {
    using Engine::TypeRegistry;
    namespace Round = Tidewick;

    // The names are plain text that the compiler does not check against the class, so renaming a
    // class leaves its registered name unchanged.
    TypeRegistry::Component<Round::GameFlowManager>("GameFlowManager");
    // The landing sets the rod's "Pull" trigger through a delayed call by name.
    TypeRegistry::Component<Round::HookController>("HookController")
        .Method<&Round::HookController::PullRod>("PullRod");
    TypeRegistry::Component<Round::MagnetChecker>("MagnetChecker");
    // RegisterAllClass is registered by name as well, so a rename in C++ must keep this string in
    // step with whatever looks it up.
    TypeRegistry::Component<Round::GameClassesReferences>("GameClassesReferences")
        .Method<&Round::GameClassesReferences::RegisterAllClass>("RegisterAllClass");
    TypeRegistry::Component<Round::LevelController>("LevelController");
    TypeRegistry::Component<Round::LevelInfo>("LevelInfo");
    TypeRegistry::Component<Round::TutorialController>("TutorialController");
}

} // namespace Orvo

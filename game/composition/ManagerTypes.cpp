/*
 * Enters the classes of the currency, pool, audio, settings, services and variable code in the
 * engine's TypeRegistry, each under a text name. A class goes in either as a data asset or as a
 * component, and some entries also publish single methods by name. The names are plain strings
 * that the compiler does not compare with the classes, so renaming a class in C++ leaves its
 * registered name as it was, and changing the string breaks whatever still uses the old one.
 */
#include "game/composition/ManagerTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/economy/CurrencyElement.h"
#include "game/economy/CurrencyManager.h"
#include "game/pooling/PoolElement.h"
#include "game/pooling/PoolingManager.h"
#include "game/pooling/ScriptablePooling.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/HapticController.h"
#include "game/presentation/ScriptableAudio.h"
#include "game/presentation/SettingsManager.h"
#include "game/services/AdsController.h"
#include "game/services/BoolVariable.h"
#include "game/services/FloatVariable.h"
#include "game/services/IntVariable.h"
#include "game/services/RemoteConfigGetter.h"
#include "game/services/SDKManager.h"
#include "game/services/ScriptableVariable.h"
#include "game/services/ShopManager.h"

namespace Orvo {

void RegisterManagerTypes() {
    using Engine::TypeRegistry;
    using namespace Orvo::Managers;

    // Registered as an asset, while PoolingManager, AudioManager and SDKManager go in as
    // components: the word Manager in a name does not tell the kind.
    TypeRegistry::Asset<CurrencyManager>("CurrencyManager");
    TypeRegistry::Component<Currencies::CurrencyElement>("CurrencyElement")
        .Method<&Currencies::CurrencyElement::Fly>("Fly");

    TypeRegistry::Asset<Pool::ScriptablePooling>("ScriptablePooling");
    TypeRegistry::Component<Pool::PoolingManager>("PoolingManager")
        .Method<&Pool::PoolingManager::GetTestGameObject>("GetTestGameObject");
    // Deactivator and GoBackToPool are for animation events and delayed calls.
    TypeRegistry::Component<Pool::PoolElement>("PoolElement")
        .Method<&Pool::PoolElement::Deactivator>("Deactivator")
        .Method<&Pool::PoolElement::GoBackToPool>("GoBackToPool");

    TypeRegistry::Asset<Audio::ScriptableAudio>("ScriptableAudio");
    TypeRegistry::Component<AudioManager>("AudioManager")
        .Method<&AudioManager::PlayTestAudio>("PlayTestAudio");

    TypeRegistry::Asset<SettingsManager>("SettingsManager");
    TypeRegistry::Component<Utility::HapticController>("HapticController");

    TypeRegistry::Component<SDKManager>("SDKManager");
    TypeRegistry::Component<AdsController>("AdsController");
    TypeRegistry::Asset<ShopManager>("ShopManager");

    TypeRegistry::Asset<ScriptableVariable>("ScriptableVariable");
    // Base names ScriptableVariable as the parent, as for the float and int kinds below; a new
    // variable kind needs the same link.
    TypeRegistry::Asset<BoolVariable>("BoolVariable").Base<ScriptableVariable>();
    TypeRegistry::Asset<FloatVariable>("FloatVariable").Base<ScriptableVariable>();
    TypeRegistry::Asset<IntVariable>("IntVariable").Base<ScriptableVariable>();
    TypeRegistry::Component<RemoteConfigGetter>("RemoteConfigGetter")
        .Method<&RemoteConfigGetter::Initialize>("Initialize");
}

} // namespace Orvo

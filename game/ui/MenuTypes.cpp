/*
 * Ties the type and method names used in scene and asset files to the C++ classes behind them.
 * Each entry gives a type its name, then its base where one is declared, and then the methods that
 * can be called by name. Nothing is created here; the function only fills the registry.
 */
#include "game/ui/MenuTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/core/InputManager.h"
#include "game/core/MobileInputManager.h"
#include "game/economy/UpgradeButton.h"
#include "game/economy/UpgradeItemData.h"
#include "game/economy/UpgradePanel.h"
#include "game/ui/ButtonClickSound.h"
#include "game/ui/CurrencyUI.h"
#include "game/ui/FPSText.h"
#include "game/ui/FailPanel.h"
#include "game/ui/FillImageFillPanel.h"
#include "game/ui/FillPanel.h"
#include "game/ui/GamePanel.h"
#include "game/ui/LoadingPanel.h"
#include "game/ui/LooneyToonsScript.h"
#include "game/ui/MenuManager.h"
#include "game/ui/PanelManager.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/SpriteTypeFillPanel.h"
#include "game/ui/WinPanel.h"

namespace Orvo {

// The strings are a contract with the files. Renaming a class or method in C++ breaks the build
// here until the entry follows, but a changed or misspelt string still compiles and no longer
// matches the files that use it.
void RegisterMenuTypes() {
    using Engine::TypeRegistry;
    namespace Menu = Managers::Menu;
    namespace Upgrades = GameMechanics::IncrementalIdle;

    TypeRegistry::Component<Managers::MenuManager>("MenuManager")
        .Method<&Managers::MenuManager::Initialize>("Initialize")
        .Method<&Managers::MenuManager::StartPanelActive>("StartPanelActive");
    // Only Disappear is listed: it takes no arguments, while Appear needs an event argument
    // pointer.
    TypeRegistry::Component<Menu::PanelManager>("PanelManager")
        .Method<&Menu::PanelManager::Disappear>("Disappear");
    // PanelManager has its own entry above, and FillPanel likewise comes before the types that
    // name it as their base.
    TypeRegistry::Component<Menu::GamePanel>("GamePanel")
        .Base<Menu::PanelManager>()
        .Method<&Menu::GamePanel::HandleStartPlaying>("HandleStartPlaying")
        .Method<&Menu::GamePanel::HandleRestartButton>("HandleRestartButton")
        .Method<&Menu::GamePanel::HandleVibChangeButton>("HandleVibChangeButton");
    // HandleRestartButton appears under GamePanel too. Each entry points at its own class's
    // method, so the two can behave differently.
    TypeRegistry::Component<Menu::FailPanel>("FailPanel")
        .Base<Menu::PanelManager>()
        .Method<&Menu::FailPanel::HandleRestartButton>("HandleRestartButton");
    TypeRegistry::Component<Menu::WinPanel>("WinPanel")
        .Base<Menu::PanelManager>()
        .Method<&Menu::WinPanel::HandleNextLevel>("HandleNextLevel");
    // These are the panel's button handlers. Refresh is not listed, because the handlers that
    // change a setting call it themselves.
    TypeRegistry::Component<Menu::SettingsPanel>("SettingsPanel")
        .Base<Menu::PanelManager>()
        .Method<&Menu::SettingsPanel::HandleOpen>("HandleOpen")
        .Method<&Menu::SettingsPanel::HandleClose>("HandleClose")
        .Method<&Menu::SettingsPanel::HandleSoundButton>("HandleSoundButton")
        .Method<&Menu::SettingsPanel::HandleVolumeDown>("HandleVolumeDown")
        .Method<&Menu::SettingsPanel::HandleVolumeUp>("HandleVolumeUp")
        .Method<&Menu::SettingsPanel::HandleVibButton>("HandleVibButton");
    // Opening and closing the transition is left to MenuManager, which calls Appear and Disappear
    // on the level events.
    TypeRegistry::Component<Menu::LoadingPanel>("LoadingPanel")
        .Base<Menu::PanelManager>()
        .Method<&Menu::LoadingPanel::Close>("Close");
    // These three list no methods, so files can name the components but have nothing to call on
    // them by name.
    TypeRegistry::Component<Menu::CurrencyUI>("CurrencyUI");
    TypeRegistry::Component<Menu::ButtonClickSound>("ButtonClickSound");
    TypeRegistry::Component<LooneyToonsScript>("LooneyToonsScript");

    TypeRegistry::Component<Utility::FillPanel>("FillPanel");
    TypeRegistry::Component<Utility::FillImageFillPanel>("FillImageFillPanel").Base<Utility::FillPanel>();
    // SetFill exists with and without a float argument. The cast selects the one without, as a
    // bare address would not say which is meant.
    TypeRegistry::Component<Utility::SpriteTypeFillPanel>("SpriteTypeFillPanel")
        .Base<Utility::FillPanel>()
        .Method<static_cast<void (Utility::SpriteTypeFillPanel::*)()>(
            &Utility::SpriteTypeFillPanel::SetFill)>("SetFill")
        .Method<&Utility::SpriteTypeFillPanel::CalculateValues>("CalculateValues");
    TypeRegistry::Component<Utility::FPSText>("FPSText");

    // Registered as an asset and not a component: it is data that upgrades refer to, not something
    // attached to a scene object.
    TypeRegistry::Asset<Upgrades::UpgradeItemData>("UpgradeItemData");
    TypeRegistry::Component<Upgrades::UpgradeButton>("UpgradeButton")
        .Method<&Upgrades::UpgradeButton::Upgrade>("Upgrade")
        .Method<&Upgrades::UpgradeButton::UpdateButton>("UpdateButton");
    TypeRegistry::Component<Upgrades::UpgradePanel>("UpgradePanel")
        .Method<&Upgrades::UpgradePanel::InitializeUpgrade>("InitializeUpgrade");

    // DeactivateInput is the one input method that can be called by name; the mobile manager below
    // lists none.
    TypeRegistry::Component<Managers::InputManager>("InputManager")
        .Method<&Managers::InputManager::DeactivateInput>("DeactivateInput");
    TypeRegistry::Component<MobileInputManager>("MobileInputManager");
}

} // namespace Orvo

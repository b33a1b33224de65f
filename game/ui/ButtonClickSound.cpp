/*
 * Start hooks the buttons it finds below the object once, so a button added later gets no click
 * from here.
 */
#include "game/ui/ButtonClickSound.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "game/core/MainManager.h"
#include "game/presentation/AudioManager.h"

namespace Orvo::Managers::Menu {

void ButtonClickSound::Start() {
    for (Engine::Button* button : gameObject().GetComponentsInChildren<Engine::Button>(true))
        button->onClick.AddListener([] {
            // Looked up at each press; without a main or audio manager the press is silent.
            MainManager* main = MainManager::Instance();
            if (AudioManager* audio = main ? main->AudioManager() : nullptr) audio->PlayAudio(AudioID::Click);
        });
}

} // namespace Orvo::Managers::Menu

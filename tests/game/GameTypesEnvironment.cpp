#include <gtest/gtest.h>

#include "engine/runtime/EngineTypes.h"
#include "game/composition/GameTypes.h"

namespace {

// The engine's test runtime registers only the engine's types, so that the engine's tests link
// without the game; every game test can load scenes with the game's components, so they are
// registered once, before the first test of this program runs (after the engine's, as the program
// does it, since a game type can name an engine type as its base).
class GameTypesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Engine::RegisterEngineTypes();
        Orvo::RegisterGameTypes();
    }
};

const ::testing::Environment* const gameTypes = ::testing::AddGlobalTestEnvironment(new GameTypesEnvironment);

} // namespace

#pragma once
#include "engine/scene/Component.h"

// A placeholder component that scenes may carry; it does nothing.
class MobileInputManager : public Engine::Component {};

#pragma once
#include "engine/files/Asset.h"

// Held by the main manager for a shop the game does not have yet; it has no content.
class ShopManager : public Engine::DataAsset {};

/*
 * Sets the engine-wide time scale outright, so repeated calls do not compound.
 */
#include "game/presentation/SlowmoToggler.h"

#include "engine/core/Time.h"

void SlowmoToggler::Slowmo(bool slowmo) { Engine::Time::SetTimeScale(slowmo ? kSlowScale : 1.f); }

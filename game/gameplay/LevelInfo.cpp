/*
 * Hands the layout's big-object count to the field visitor under its own name.
 */
#include "game/gameplay/LevelInfo.h"

#include "engine/files/FieldVisitor.h"

namespace Orvo::Tidewick {

void LevelInfo::VisitFields(Engine::FieldVisitor& v) { v.Field("BigObjectCount", BigObjectCount); }

} // namespace Orvo::Tidewick

/*
 * Presents one camera view's offset, reference transforms and smoothing value to the engine's
 * field visitor, each under its member name.
 */
#include "game/gameplay/CameraPositionInfo.h"

#include "engine/files/FieldVisitor.h"

namespace Orvo::Tidewick {

void CameraPositionInfo::VisitFields(Engine::FieldVisitor& v) {
    v.Field("AppendPosition", AppendPosition);
    v.Field("PositionAndParentInfo", PositionAndParentInfo);
    v.Field("RotationInfo", RotationInfo);
    v.Field("followSmooth", followSmooth);
}

} // namespace Orvo::Tidewick

/*
 * Ties each presentation type listed here to a name in the type registry, and some of them also to
 * methods under names of their own. The strings stand apart from the C++ identifiers, so renaming
 * a class or method leaves its registered name as it was until the string is edited too.
 * Namespaces are left out: Tidewick::ReelSound is plain "ReelSound".
 */
#include "game/presentation/PresentationTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/presentation/ColorController.h"
#include "game/presentation/ColorPalette.h"
#include "game/presentation/DepthTexture.h"
#include "game/presentation/DynamicResolution.h"
#include "game/presentation/FPSDisplay.h"
#include "game/presentation/PointGizmoHandler.h"
#include "game/presentation/PolygonTester.h"
#include "game/presentation/ReelSound.h"
#include "game/presentation/SimpleRotator.h"
#include "game/presentation/SlowmoToggler.h"
#include "game/presentation/SurfaceFollower.h"
#include "game/presentation/Test.h"

namespace Orvo {

void RegisterPresentationTypes() {
    using Engine::TypeRegistry;

    // The palette is the only entry registered as an asset; the others are components.
    TypeRegistry::Asset<ColorPalette>("ColorPalette").Method<&ColorPalette::FixColorAlpha>("FixColorAlpha");
    TypeRegistry::Component<ColorController>("ColorController")
        .Method<&ColorController::Reset>("Reset")
        .Method<&ColorController::nextColor>("nextColor");

    TypeRegistry::Component<DynamicResolution>("DynamicResolution");
    TypeRegistry::Component<DepthTexture>("DepthTexture");
    TypeRegistry::Component<FPSDisplay>("FPSDisplay");
    // Slowmo and Test2 are for buttons and timed calls while tuning.
    TypeRegistry::Component<SlowmoToggler>("SlowmoToggler").Method<&SlowmoToggler::Slowmo>("Slowmo");
    TypeRegistry::Component<Utility::SimpleRotator>("SimpleRotator");
    TypeRegistry::Component<Tidewick::SurfaceFollower>("SurfaceFollower");
    TypeRegistry::Component<Tidewick::ReelSound>("ReelSound");
    TypeRegistry::Component<Test>("Test").Method<&Test::Test2>("Test2");
    TypeRegistry::Component<Utility::Triangulator::PointGizmoHandler>("PointGizmoHandler");
    // With a handler set, every DoTriangulate call adds another renderer and mesh, so two calls
    // leave two on the object.
    TypeRegistry::Component<Utility::Triangulator::PolygonTester>("PolygonTester")
        .Method<&Utility::Triangulator::PolygonTester::DoTriangulate>("DoTriangulate");
}

} // namespace Orvo

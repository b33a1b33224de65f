#include "game/core/PointerFrame.h"

#include "engine/core/Context.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace Orvo::Managers {

const PointerFrame& PointerFrame::Current() {
    // Kept by the running engine, so a run begins with nothing read, as a fresh launch does.
    PointerFrame& seen = Engine::Context::Current().State<PointerFrame>();
    const int64_t now = Engine::Time::frameCount();
    if (seen.frame != now) {
        seen.frame = now;
        seen.position = Engine::Input::mousePosition();
        seen.pressed = Engine::Input::GetMouseButtonDown(0);
        seen.held = Engine::Input::GetMouseButton(0);
        seen.released = Engine::Input::GetMouseButtonUp(0);
    }
    return seen;
}

} // namespace Orvo::Managers

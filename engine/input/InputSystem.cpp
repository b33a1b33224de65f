#include "engine/input/InputSystem.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Context.h"
#include "engine/core/Time.h"

namespace Engine {
namespace {
bool IsOver(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

PlatformEvent FromScript(const ScriptedEvent& e) {
    switch (e.kind) {
    case ScriptedEventKind::Press: return PlatformEvent::FingerDown(e.fingerId, e.position);
    case ScriptedEventKind::Release: return PlatformEvent::FingerUp(e.fingerId, e.position);
    case ScriptedEventKind::Move: break;
    }
    return PlatformEvent::FingerMotion(e.fingerId, e.position);
}

// Which finger or button an event belongs to: fingers by their id (the mouse's left button and
// its motion are finger 0), the other mouse buttons below zero.
int EventKey(const PlatformEvent& e) {
    const bool isMouseButton = e.kind == PlatformEventKind::MouseDown || e.kind == PlatformEventKind::MouseUp;
    if (isMouseButton && e.id != 0) return -1 - e.id;
    return e.kind == PlatformEventKind::MouseMove ? 0 : e.id;
}

// Room for the events and fingers of a busy frame, made once so that the first touches of a
// level allocate nothing either.
constexpr size_t kFrameRoom = 16;
} // namespace

InputSystem::InputSystem() {
    queued_.reserve(kFrameRoom);
    carried_.reserve(kFrameRoom);
    frameEvents_.reserve(kFrameRoom);
    waiting_.reserve(kFrameRoom);
    fingers_.reserve(kFrameRoom);
    touches_.reserve(kFrameRoom);
}

InputSystem::~InputSystem() = default;

InputSystem* InputSystem::Current() {
    Context* context = Context::TryCurrent();
    return context ? context->Get<InputSystem>() : nullptr;
}

void InputSystem::PushPlatformEvent(const PlatformEvent& event) { queued_.push_back(event); }

void InputSystem::SetScript(ScriptedInput script) {
    script_ = std::move(script);
    scriptCursor_ = 0;
}

void InputSystem::SwapScript(ScriptedInput& script) {
    std::swap(script_, script);
    scriptCursor_ = 0;
}

void InputSystem::ClearScript() { SetScript({}); }

InputSystem::PointerOverUIQuery InputSystem::SetPointerOverUIQuery(PointerOverUIQuery query) {
    std::swap(overUI_, query);
    return query;
}

InputSystem::Finger* InputSystem::Find(int id) {
    for (auto& f : fingers_)
        if (f.touch.fingerId == id) return &f;
    return nullptr;
}

bool InputSystem::FingerDown(int id, glm::vec2 p) {
    if (Finger* f = Find(id)) {
        if (IsOver(f->touch.phase)) return false;
        // A second down for a finger that is already down (a mouse press while a touch is held
        // as finger 0): keep the touch going.
        FingerMotion(id, p);
        return true;
    }
    Finger f;
    f.touch.fingerId = id;
    f.touch.position = p;
    f.touch.phase = TouchPhase::Began;
    f.touch.startedOverUI = overUI_ && overUI_(p);
    f.frameStart = p;
    fingers_.push_back(f);
    return true;
}

void InputSystem::FingerMotion(int id, glm::vec2 p) {
    Finger* f = Find(id);
    if (!f) {
        // A mouse moving with no button down: only the pointer follows it.
        if (id == 0) pointer_ = p;
        return;
    }
    if (!IsOver(f->touch.phase)) f->touch.position = p;
}

bool InputSystem::FingerUp(int id, glm::vec2 p, TouchPhase endPhase) {
    Finger* f = Find(id);
    if (!f || IsOver(f->touch.phase)) return true;
    if (endPhase == TouchPhase::Ended) f->touch.position = p;
    if (f->touch.phase == TouchPhase::Began) return false;
    f->touch.phase = endPhase;
    return true;
}

bool InputSystem::Apply(const PlatformEvent& e) {
    const bool isMouse = e.kind == PlatformEventKind::MouseDown || e.kind == PlatformEventKind::MouseUp;
    if (isMouse && e.id != 0) {
        if (e.id < 0 || e.id >= kMouseButtons) return true;
        Button& b = buttons_[e.id];
        pointer_ = e.position;
        if (e.kind == PlatformEventKind::MouseDown) {
            if (b.up) return false;
            if (!b.held) b.held = b.down = true;
        } else {
            if (b.down) return false;
            if (b.held) {
                b.held = false;
                b.up = true;
            }
        }
        return true;
    }
    switch (e.kind) {
    case PlatformEventKind::MouseDown: return FingerDown(0, e.position);
    case PlatformEventKind::MouseUp: return FingerUp(0, e.position, TouchPhase::Ended);
    case PlatformEventKind::MouseMove: FingerMotion(0, e.position); return true;
    case PlatformEventKind::FingerDown: return FingerDown(e.id, e.position);
    case PlatformEventKind::FingerUp: return FingerUp(e.id, e.position, TouchPhase::Ended);
    case PlatformEventKind::FingerMotion: FingerMotion(e.id, e.position); return true;
    case PlatformEventKind::FingerCancel: return FingerUp(e.id, e.position, TouchPhase::Canceled);
    }
    return true;
}

void InputSystem::BeginFrame() {
    std::erase_if(fingers_, [](const Finger& f) { return IsOver(f.touch.phase); });
    for (auto& f : fingers_) {
        f.frameStart = f.touch.position;
        f.touch.phase = TouchPhase::Stationary;
    }
    for (int b = 1; b < kMouseButtons; ++b)
        buttons_[b].down = buttons_[b].up = false;

    // The frame's events go through a buffer kept between frames: a frame with input allocates
    // nothing once the game has warmed up.
    std::vector<PlatformEvent>& events = frameEvents_;
    events.clear();
    events.swap(carried_);
    const int64_t frame = Time::frameCount();
    const auto& scripted = script_.events();
    for (; scriptCursor_ < scripted.size() && scripted[scriptCursor_].frame <= frame; ++scriptCursor_)
        events.push_back(FromScript(scripted[scriptCursor_]));
    events.insert(events.end(), queued_.begin(), queued_.end());
    queued_.clear();
    // Once one event of a finger waits for the next frame, its later ones wait too, so they still
    // apply in the order they happened.
    std::vector<int>& waiting = waiting_;
    waiting.clear();
    for (const auto& e : events) {
        const int key = EventKey(e);
        if (std::find(waiting.begin(), waiting.end(), key) != waiting.end() || !Apply(e)) {
            carried_.push_back(e);
            waiting.push_back(key);
        }
    }

    touches_.clear();
    for (auto& f : fingers_) {
        Touch& t = f.touch;
        t.deltaPosition = t.position - f.frameStart;
        if (t.phase == TouchPhase::Stationary && t.deltaPosition != glm::vec2(0)) t.phase = TouchPhase::Moved;
        touches_.push_back(t);
    }

    Button& primary = buttons_[0];
    primary = {};
    if (Finger* f = Find(0)) {
        pointer_ = f->touch.position;
        primary.down = f->touch.phase == TouchPhase::Began;
        primary.held = !IsOver(f->touch.phase);
        primary.up = IsOver(f->touch.phase);
    }
}

bool InputSystem::GetMouseButtonDown(int button) const {
    return button >= 0 && button < kMouseButtons && buttons_[button].down;
}

bool InputSystem::GetMouseButton(int button) const {
    return button >= 0 && button < kMouseButtons && buttons_[button].held;
}

bool InputSystem::GetMouseButtonUp(int button) const {
    return button >= 0 && button < kMouseButtons && buttons_[button].up;
}

const Touch& InputSystem::GetTouch(int index) const {
    if (index < 0 || index >= touchCount())
        throw std::out_of_range("GetTouch(" + std::to_string(index) + ") with " +
                                std::to_string(touchCount()) + " touches");
    return touches_[static_cast<size_t>(index)];
}

} // namespace Engine

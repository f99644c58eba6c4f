#include "engine/input/InputSystem.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>

namespace dz {
namespace {

InputSystem* gCurrent = nullptr;

float MoveToward(float from, float to, float step) {
    if (std::fabs(to - from) <= step)
        return to;
    return from + (to > from ? step : -step);
}

// Below the dead zone reads 0; the rest is rescaled so full deflection still reads 1.
float ApplyDeadZone(float v, float deadZone) {
    float a = std::fabs(v);
    if (a <= deadZone)
        return 0.0f;
    return std::copysign(std::min(1.0f, (a - deadZone) / (1.0f - deadZone)), v);
}

void TakeLarger(float& best, float v) {
    if (std::fabs(v) > std::fabs(best))
        best = v;
}

} // namespace

void RawInput::Reset(const InputMap& map) {
    keys.reset();
    padElements.reset();
    padAxes.fill(0.0f);
    mouseDelta = {0.0f, 0.0f};
    wheel = 0.0f;
    text.clear();
    touches.clear();
    buttons.assign(map.Buttons().size(), 0);
    touchControls.assign(map.TouchControls().size(), 0);
    sticks.assign(map.TouchSticks().size(), glm::vec2(0.0f));
    directAxes.assign(map.Axes().size(), 0.0f);
    directAxisSet.assign(map.Axes().size(), 0);
}

InputSystem::InputSystem(InputMap m) : script(&map) {
    SetMap(std::move(m));
#if defined(__ANDROID__) || defined(__IPHONEOS__)
    lastInputTouch = true; // a device with only touch shows its controls from the start
#endif
}

InputSystem::~InputSystem() {
    if (gCurrent == this)
        gCurrent = nullptr;
}

InputSystem* InputSystem::Current() {
    return gCurrent;
}
void InputSystem::MakeCurrent() {
    gCurrent = this;
}

void InputSystem::SetMap(InputMap newMap) {
    map = std::move(newMap);
    size_t bindings = 0;
    for (const AxisDef& a : map.Axes())
        bindings += a.keys.size();
    keyRamp.assign(bindings, 0.0f);
    record.buttons.assign(map.Buttons().size(), 0);
    record.buttonsBefore = record.buttons;
    record.axes.assign(map.Axes().size(), 0.0f);
    record.axesRaw = record.axes;
    touchHeld.assign(map.TouchControls().size(), 0);
    touchOnce = touchHeld;
    touchSticks.assign(map.TouchSticks().size(), glm::vec2(0.0f));
    touchDrags = touchSticks;
    slots.clear();
    raw.Reset(map);
}

void InputSystem::SetSource(InputSource* s) {
    source = s;
    sourceKeysBefore.reset();
    swallowed.reset();
    if (source)
        source->OnCursorLock(cursorLocked);
    cursorLockTold = cursorLocked;
}

void InputSystem::SetCursorLocked(bool locked) {
    cursorWanted = locked;
    ApplyCursorLock();
}

void InputSystem::RequestCursorFree(const void* requester, bool wanted) {
    auto it = std::find(freeRequests.begin(), freeRequests.end(), requester);
    if (wanted && it == freeRequests.end()) {
        freeRequests.push_back(requester);
    } else if (!wanted && it != freeRequests.end()) {
        freeRequests.erase(it);
        // The last panel went away: back to play, with the mouse on the view again.
        if (freeRequests.empty() && source && source->CapturesCursor())
            cursorWanted = true;
    }
    ApplyCursorLock();
}

void InputSystem::NoteTouchInput() {
    lastInputTouch = true;
}

void InputSystem::SetPointerOnInterface(const void* owner, PointerOnInterface query) {
    pointerQueryOwner = owner;
    pointerQuery = std::move(query);
}

void InputSystem::ClearPointerOnInterface(const void* owner) {
    if (pointerQueryOwner != owner)
        return;
    pointerQueryOwner = nullptr;
    pointerQuery = nullptr;
}

void InputSystem::ApplyCursorLock() {
    cursorLocked = cursorWanted && freeRequests.empty();
    if (cursorLocked == cursorLockTold)
        return;
    cursorLockTold = cursorLocked;
    if (source)
        source->OnCursorLock(cursorLocked);
}

// Escape and focus loss give the cursor back; a click into the game (not on an interface control)
// takes it again. That click is the player's way back into the game, not a shot: its button is
// held back from the record until it is released. So is every click while the cursor stays free:
// those belong to the interface (a pause panel's buttons), not to the gun.
void InputSystem::UpdateCursorCapture() {
    const std::bitset<kKeyCount> keysNow = raw.keys;
    const bool lockedBefore = cursorLocked;
    auto wentDown = [&](KeyCode k) { return keysNow[k] && !sourceKeysBefore[k]; };
    if (source && source->CapturesCursor()) {
        static const KeyCode kEscape = *KeyFromName("Escape");
        if (raw.focusLost || wentDown(kEscape)) {
            cursorWanted = false;
        } else if (!cursorWanted && freeRequests.empty()) {
            for (int b = 0; b < kMouseButtonCount; ++b)
                if (wentDown(MouseKey(b)) && !(pointerQuery && pointerQuery(raw.mousePosition)))
                    cursorWanted = true;
        }
        if (!lockedBefore)
            for (int b = 0; b < kMouseButtonCount; ++b)
                if (wentDown(MouseKey(b)))
                    swallowed[b] = true;
    }
    for (int b = 0; b < kMouseButtonCount; ++b)
        if (swallowed[b]) {
            if (!keysNow[MouseKey(b)])
                swallowed[b] = false;
            raw.keys[MouseKey(b)] = false;
        }
    sourceKeysBefore = keysNow;
    ApplyCursorLock();
    if (cursorLocked != lockedBefore)
        raw.mouseDelta = glm::vec2(0.0f); // the pointer's way to or from the click is not a turn
}

// Which kind of device was used last decides whether the touch controls show. Keys raised by
// on-screen controls come later (RaiseControls), so only the source's own input counts here.
void InputSystem::NoteInputDevice() {
    bool touch =
        std::any_of(raw.touches.begin(), raw.touches.end(), [](const Pointer& p) { return p.pressed; }) ||
        std::any_of(raw.touchControls.begin(), raw.touchControls.end(), [](uint8_t h) { return h != 0; }) ||
        std::any_of(raw.sticks.begin(), raw.sticks.end(), [](glm::vec2 v) { return v != glm::vec2(0.0f); });
    if (touch) {
        lastInputTouch = true;
        return;
    }
    const bool keyDown = (raw.keys & ~sourceKeysBefore).any();
    const bool mouse = raw.mouseDelta != glm::vec2(0.0f) || raw.wheel != 0.0f;
    const bool pad = raw.padElements.any() || std::any_of(raw.padAxes.begin(), raw.padAxes.end(),
                                                          [](float a) { return std::fabs(a) > 0.5f; });
    if (keyDown || mouse || pad)
        lastInputTouch = false;
}

void InputSystem::SetTouchControl(int index, bool held) {
    if (index >= 0 && index < static_cast<int>(touchHeld.size()))
        touchHeld[index] = held;
}

void InputSystem::PressTouchControlOnce(int index) {
    if (index >= 0 && index < static_cast<int>(touchOnce.size()))
        touchOnce[index] = 1;
}

void InputSystem::SetTouchStick(int index, glm::vec2 d) {
    if (index >= 0 && index < static_cast<int>(touchSticks.size()) && std::isfinite(d.x) &&
        std::isfinite(d.y))
        touchSticks[index] = glm::clamp(d, glm::vec2(-1.0f), glm::vec2(1.0f));
}

void InputSystem::AddTouchDrag(int index, glm::vec2 px) {
    if (index >= 0 && index < static_cast<int>(touchDrags.size()) && std::isfinite(px.x) &&
        std::isfinite(px.y))
        touchDrags[index] += px;
}

void InputSystem::OnFrameBegin(World&) {
    BeginFrame(Time::UnscaledDeltaTime());
}

void InputSystem::BeginFrame(double realDt) {
    const float dt = std::isfinite(realDt) && realDt > 0.0 ? static_cast<float>(realDt) : 0.0f;
    raw.Reset(map);
    if (source)
        source->Sample(raw, map);
    // The mouse pointer is the source's own left button (not a key raised by a touch control),
    // taken before a free cursor's click is held back from the game: the interface still gets it.
    const bool mouseLeft = raw.keys[MouseKey(0)];
    NoteInputDevice();
    UpdateCursorCapture();
    MergeOnScreenControls();
    RaiseControls();
    UpdateButtons();
    UpdateAxes(dt);
    UpdatePointers(mouseLeft);
    ++record.frame;
}

// On-screen controls join whatever the source gave; a script's stick wins over the canvas'.
// Triggers past the threshold count as held pad elements.
void InputSystem::MergeOnScreenControls() {
    for (size_t i = 0; i < raw.touchControls.size(); ++i)
        raw.touchControls[i] = raw.touchControls[i] || touchHeld[i] || touchOnce[i];
    std::fill(touchOnce.begin(), touchOnce.end(), 0);
    for (size_t i = 0; i < raw.sticks.size(); ++i) {
        if (raw.sticks[i] == glm::vec2(0.0f))
            raw.sticks[i] = touchSticks[i];
        raw.sticks[i] += touchDrags[i];
        touchDrags[i] = glm::vec2(0.0f);
    }
    raw.padElements[kPadLeftTriggerElement] =
        raw.padElements[kPadLeftTriggerElement] ||
        raw.padAxes[int(PadAxis::LeftTrigger)] > map.padTriggerThreshold;
    raw.padElements[kPadRightTriggerElement] =
        raw.padElements[kPadRightTriggerElement] ||
        raw.padAxes[int(PadAxis::RightTrigger)] > map.padTriggerThreshold;
}

// Held pad and touch controls hold the keys and buttons they raise.
void InputSystem::RaiseControls() {
    auto raise = [&](const RaiseDef& r) {
        for (KeyCode k : r.keys)
            raw.keys[k] = true;
        for (int i : r.buttonIndices)
            raw.buttons[i] = 1;
    };
    const auto& padDefs = map.PadControls();
    for (size_t i = 0; i < padDefs.size(); ++i)
        if (int e = map.PadElementOf(static_cast<int>(i)); e >= 0 && raw.padElements[e])
            raise(padDefs[i]);
    const auto& touchDefs = map.TouchControls();
    for (size_t i = 0; i < touchDefs.size(); ++i)
        if (raw.touchControls[i])
            raise(touchDefs[i]);
}

void InputSystem::UpdateButtons() {
    record.keysBefore = record.keys;
    record.keys = raw.keys;
    record.buttonsBefore.swap(record.buttons);
    const auto& buttonDefs = map.Buttons();
    for (size_t i = 0; i < buttonDefs.size(); ++i) {
        bool on = raw.buttons[i] != 0;
        for (KeyCode k : buttonDefs[i].keys)
            on = on || record.keys[k];
        record.buttons[i] = on;
    }
}

// Every binding gives a value; the axis reads the largest in magnitude, or a script's value.
void InputSystem::UpdateAxes(float dt) {
    const auto& axisDefs = map.Axes();
    size_t ramp = 0;
    for (size_t i = 0; i < axisDefs.size(); ++i) {
        const AxisDef& a = axisDefs[i];
        float value = 0.0f, rawValue = 0.0f;
        for (const KeyAxisBinding& k : a.keys) {
            auto anyHeld = [&](const std::vector<KeyCode>& keys) {
                return std::any_of(keys.begin(), keys.end(), [&](KeyCode c) { return record.keys[c]; });
            };
            const float target = (anyHeld(k.positive) ? 1.0f : 0.0f) - (anyHeld(k.negative) ? 1.0f : 0.0f);
            float& v = keyRamp[ramp++];
            if (target != 0.0f) {
                if (k.snap && v * target < 0.0f)
                    v = 0.0f;
                v = MoveToward(v, target, k.sensitivity * dt);
            } else {
                v = MoveToward(v, 0.0f, k.gravity * dt);
            }
            TakeLarger(value, v);
            TakeLarger(rawValue, target);
        }
        auto both = [&](float d) {
            TakeLarger(value, d);
            TakeLarger(rawValue, d);
        };
        // A free cursor is pointing at the interface, not turning the view.
        for (const MouseAxisBinding& m : a.mouse)
            if (m.axis == MouseAxis::Wheel)
                both(raw.wheel * m.sensitivity);
            else if (cursorLocked)
                both((m.axis == MouseAxis::X ? raw.mouseDelta.x : raw.mouseDelta.y) * m.sensitivity);
        for (const PadAxisBinding& p : a.pad) {
            float d =
                ApplyDeadZone(raw.padAxes[static_cast<int>(p.axis)], p.deadZone) * (p.invert ? -1.0f : 1.0f);
            both(p.rate > 0.0f ? d * p.rate * dt : d);
        }
        for (const TouchAxisBinding& t : a.touch) {
            float d = raw.sticks[t.stickIndex][t.component];
            both(t.drag ? d * t.sensitivity : ApplyDeadZone(d, t.deadZone));
        }
        if (raw.directAxisSet[i])
            value = rawValue = raw.directAxes[i];
        record.axes[i] = value;
        record.axesRaw[i] = rawValue;
    }
}

void InputSystem::UpdatePointers(bool mouseLeft) {
    record.mousePosition = raw.mousePosition;
    record.mouseDelta = raw.mouseDelta;
    record.wheel = raw.wheel;
    record.text.swap(raw.text);
    record.pointers.clear();
    Pointer mouse;
    mouse.position = raw.mousePosition;
    mouse.held = mouseLeft;
    mouse.pressed = mouseLeft && !mouseLeftBefore;
    mouse.released = !mouseLeft && mouseLeftBefore;
    mouseLeftBefore = mouseLeft;
    record.pointers.push_back(mouse);
    record.pointers.insert(record.pointers.end(), raw.touches.begin(), raw.touches.end());
}

void InputSystem::Resolve(uint32_t id) {
    if (id >= slots.size())
        slots.resize(id + 1);
    Slots& s = slots[id];
    std::string_view name = InputId::NameOf(id);
    s.axis = map.AxisIndex(name);
    s.button = map.ButtonIndex(name);
    auto key = KeyFromName(name);
    s.key = key ? *key : -1;
    s.resolved = 1;
}

int InputSystem::AxisSlot(uint32_t id) {
    if (id >= slots.size() || !slots[id].resolved)
        Resolve(id);
    return slots[id].axis;
}

int InputSystem::ButtonSlot(uint32_t id) {
    if (id >= slots.size() || !slots[id].resolved)
        Resolve(id);
    return slots[id].button;
}

int InputSystem::KeySlot(uint32_t id) {
    if (id >= slots.size() || !slots[id].resolved)
        Resolve(id);
    return slots[id].key;
}

void InputSystem::ReportUnknown(uint32_t id, int kind) {
    if (id >= slots.size())
        Resolve(id);
    uint8_t bit = static_cast<uint8_t>(1u << kind);
    if (slots[id].reported & bit)
        return;
    slots[id].reported |= bit;
    static const char* kKinds[] = {"axis", "button", "key"};
    Log::Warning("input: no " + std::string(kKinds[kind]) + " named '" + std::string(InputId::NameOf(id)) +
                 "' in the input map; it reads as nothing");
}

} // namespace dz

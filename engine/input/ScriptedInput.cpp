/*
 * An input source driven by calls instead of devices: callers hold, press, move and type by name,
 * and Sample writes the resulting state into the raw input of one frame. Names are resolved to
 * indexes when a call is made, through the input map and the name tables, so a map must be set
 * before any named control is used. Held controls, axes, sticks and the mouse position last until
 * changed, while one-shot presses, mouse movement, wheel and text are used up by the next Sample.
 */
#include "engine/input/ScriptedInput.h"

#include "engine/core/Log.h"
#include "engine/input/InputMap.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace dz {
namespace {

// Lists start empty and grow to the highest index used; the new entries are off or unset. The
// index must not be negative.
template <class T> void Grow(std::vector<T>& v, int index) {
    if (index >= static_cast<int>(v.size()))
        v.resize(index + 1);
}

// Accepts "Pad.A" in any case, or "Pad A" with a space. On success `rest` is a view into `name`,
// here "A", and lives no longer than it; otherwise it is left untouched.
bool StartsWithPad(std::string_view name, std::string_view& rest) {
    std::string n = NormalizeInputName(name);
    if (n.size() > 4 && n.compare(0, 4, "pad.") == 0) {
        rest = name.substr(name.find('.') + 1);
        return true;
    }
    if (name.size() > 4 && (name.substr(0, 4) == "Pad " || name.substr(0, 4) == "pad ")) {
        rest = name.substr(4);
        return true;
    }
    return false;
}

} // namespace

// Buttons and touch controls are counted by the map, so their lists grow on demand; keys and pad
// elements have fixed ranges and are indexed directly.
void ScriptedInput::Holds::Set(const Target& t, bool on) {
    switch (t.kind) {
    case Target::Button:
        Grow(buttons, t.index), buttons[t.index] = on;
        break;
    case Target::Touch:
        Grow(touch, t.index), touch[t.index] = on;
        break;
    case Target::Key:
        keys[t.index] = on;
        break;
    case Target::Pad:
        pad[t.index] = on;
        break;
    case Target::None:
        break;
    }
}

// The first match wins, in the order map button, key, touch control, pad. A map button therefore
// hides a key of the same name.
ScriptedInput::Target ScriptedInput::Find(std::string_view name) const {
    if (int b = map->ButtonIndex(name); b >= 0)
        return {Target::Button, b};
    if (auto k = KeyFromName(name))
        return {Target::Key, *k};
    if (int t = map->TouchControlIndex(name); t >= 0)
        return {Target::Touch, t};
    std::string_view rest;
    if (StartsWithPad(name, rest))
        if (auto e = PadElementFromName(rest))
            return {Target::Pad, *e};
    // A pad control by its own name ("DPadUp", "RightTrigger"); the face buttons share their
    // names with keys, which come first above, so the pad's A is "Pad A".
    if (auto e = PadElementFromName(name))
        return {Target::Pad, *e};
    return {};
}

bool ScriptedInput::Set(std::string_view name, bool on, bool onceOnly) {
    Target t = Find(name);
    if (t.kind == Target::None) {
        Log::Warning("scripted input: '" + std::string(name) +
                     "' is no button, key, touch control or pad control of the input map");
        return false;
    }
    (onceOnly ? once : held).Set(t, on);
    // Release also cancels a press that has not been sampled yet, so Press followed by Release in
    // the same frame reports nothing.
    if (!on)
        once.Set(t, false);
    return true;
}

bool ScriptedInput::Hold(std::string_view name) {
    return Set(name, true, false);
}
bool ScriptedInput::Release(std::string_view name) {
    return Set(name, false, false);
}
// Adds to the one-shot set only, so pressing a control that is already held leaves it held
// afterwards.
bool ScriptedInput::Press(std::string_view name) {
    return Set(name, true, true);
}

bool ScriptedInput::SetAxis(std::string_view name, float value) {
    int a = map->AxisIndex(name);
    if (a < 0 || !std::isfinite(value)) {
        Log::Warning("scripted input: cannot set axis '" + std::string(name) + "' to " +
                     std::to_string(value) + (a < 0 ? " (no such axis)" : " (not a finite number)"));
        return false;
    }
    // The value is stored unclamped and stays in force for every frame until ClearAxis or
    // ReleaseAll.
    Grow(axes, a);
    axes[a] = value;
    return true;
}

bool ScriptedInput::ClearAxis(std::string_view name) {
    int a = map->AxisIndex(name);
    if (a < 0)
        return false;
    Grow(axes, a);
    // An unset axis is skipped by Sample, whereas one set to 0 is still written and flagged as
    // set.
    axes[a].reset();
    return true;
}

namespace {
// One pointer shared by every ScriptedInput; null means there is no resolver.
ScriptedInput::StickResolver gStickResolver = nullptr;
}

void ScriptedInput::SetStickResolver(StickResolver resolver) {
    gStickResolver = resolver;
}

bool ScriptedInput::SetTouchStick(std::string_view stick, float x, float y) {
    int s = map->TouchStickIndex(stick);
    // A stick unknown to the map goes to the resolver, whose answer is returned as it is. It gets
    // finite values, but not yet clamped ones.
    if (s < 0 && gStickResolver && std::isfinite(x) && std::isfinite(y))
        return gStickResolver(stick, x, y);
    if (s < 0 || !std::isfinite(x) || !std::isfinite(y)) {
        Log::Warning("scripted input: cannot set touch stick '" + std::string(stick) + "'" +
                     (s < 0 ? " (no axis reads it)" : " (not a finite deflection)"));
        return false;
    }
    Grow(sticks, s);
    // Each component is clamped alone, so (2, -0.5) becomes (1, -0.5) and a full diagonal (1, 1)
    // stays longer than 1.
    sticks[s] = glm::vec2(std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f));
    return true;
}

bool ScriptedInput::SetPadAxis(std::string_view axis, float value) {
    const auto a = PadAxisFromName(axis);
    if (!a || !std::isfinite(value)) {
        Log::Warning("scripted input: cannot set pad axis '" + std::string(axis) + "' to " +
                     std::to_string(value) + (a ? " (not a finite number)" : " (no such pad axis)"));
        return false;
    }
    // Triggers run from 0 to 1 and sticks from -1 to 1, so -0.3 becomes 0 on a trigger but is kept
    // on a stick.
    const bool trigger = *a == PadAxis::LeftTrigger || *a == PadAxis::RightTrigger;
    padAxes[static_cast<size_t>(*a)] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
    return true;
}

void ScriptedInput::SetMousePosition(float x, float y) {
    if (std::isfinite(x) && std::isfinite(y))
        mousePosition = {x, y};
}
void ScriptedInput::MoveMouse(float dx, float dy) {
    // Movement adds up until the next Sample: (3, 0) and then (2, 1) report (5, 1). The mouse
    // position is separate and does not follow.
    if (std::isfinite(dx) && std::isfinite(dy))
        mouseDelta += glm::vec2(dx, dy);
}
void ScriptedInput::Scroll(float notches) {
    if (std::isfinite(notches))
        wheel += notches;
}
void ScriptedInput::Type(std::string_view t) {
    text += t;
}

void ScriptedInput::TouchDown(int finger, float x, float y) {
    Pointer& p = fingers[finger];
    // Only a finger that was up counts as newly pressed; a repeated call while it is down just
    // moves it.
    if (!p.held)
        p.pressed = true;
    p.id = finger;
    p.held = true;
    p.position = {x, y};
}

void ScriptedInput::TouchUp(int finger) {
    auto it = fingers.find(finger);
    if (it != fingers.end() && it->second.held) {
        it->second.held = false;
        // The entry stays in the map so that the next Sample can report the release; a finger that
        // is unknown or already up is ignored.
        it->second.released = true;
    }
}

void ScriptedInput::ReleaseAll() {
    held = Holds{};
    once = Holds{};
    axes.clear();
    sticks.clear();
    padAxes = {};
    // Fingers are lifted rather than erased, so their release still reaches the next Sample.
    for (auto& [id, p] : fingers)
        TouchUp(id);
}

// The caller sizes the lists in `out`, and scripted entries beyond those sizes are dropped. Direct
// axes and sticks are written only where the script set them, and touches are appended, so `out`
// must arrive reset.
void ScriptedInput::Sample(RawInput& out, const InputMap&) {
    out.keys = held.keys | once.keys;
    out.padElements = held.pad | once.pad;
    out.padAxes = padAxes;
    for (size_t i = 0; i < out.buttons.size(); ++i)
        out.buttons[i] =
            (i < held.buttons.size() && held.buttons[i]) || (i < once.buttons.size() && once.buttons[i]);
    for (size_t i = 0; i < out.touchControls.size(); ++i)
        out.touchControls[i] =
            (i < held.touch.size() && held.touch[i]) || (i < once.touch.size() && once.touch[i]);
    for (size_t i = 0; i < out.directAxes.size() && i < axes.size(); ++i)
        if (axes[i]) {
            out.directAxes[i] = *axes[i];
            out.directAxisSet[i] = 1;
        }
    for (size_t i = 0; i < out.sticks.size() && i < sticks.size(); ++i)
        if (sticks[i])
            out.sticks[i] = *sticks[i];
    out.mousePosition = mousePosition;
    out.mouseDelta = mouseDelta;
    out.wheel = wheel;
    out.text = std::move(text);
    for (auto it = fingers.begin(); it != fingers.end();) {
        out.touches.push_back(it->second);
        // The press and release marks last one sample, and a lifted finger is erased once
        // reported. A tap that starts and ends between two samples thus arrives as one pointer
        // with both marks set and not held.
        it->second.pressed = it->second.released = false;
        it = it->second.held ? std::next(it) : fingers.erase(it);
    }
    // Cleared only after being merged above, so a press shows in exactly one sample.
    once = Holds{};
    mouseDelta = {0.0f, 0.0f};
    wheel = 0.0f;
    // A moved-from string may hold anything, so it is emptied explicitly.
    text.clear();
}

} // namespace dz

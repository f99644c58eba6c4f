/*
 * Gathers SDL events into one input sample at a time. HandleEvent updates what is held and adds up
 * movement, wheel and text as events arrive; Sample hands the result over and clears what belongs
 * to that sample alone, while held keys, pad state and fingers still down carry on. Key and pad
 * presses are also noted apart from the held state, so one that ends before the next Sample is
 * still seen.
 */
#include "engine/input/InputDevices.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace dz {

InputDevices::~InputDevices() {
    for (auto& [id, pad] : pads)
        if (pad.controller)
            SDL_GameControllerClose(pad.controller);
}

// Makes the entry if there is none, so a pad may exist with a null controller; code that closes
// controllers has to test for it.
InputDevices::Pad& InputDevices::PadFor(int instanceId) {
    return pads[instanceId];
}

// A size of zero or less is ignored and the last good one kept, as finger positions are scaled by
// it.
void InputDevices::SetScreenSize(int w, int h) {
    if (w > 0 && h > 0) {
        width = w;
        height = h;
    }
}

// SDL counts y down from the top: in a window 720 high, y 700 becomes 20.
glm::vec2 InputDevices::ToScreen(float x, float y) const {
    return {x, static_cast<float>(height) - y};
}

// tapped remembers a press until the next Sample, so a key that goes down and up in between still
// reads as down once.
void InputDevices::SetKey(KeyCode k, bool down) {
    if (down && !held[k])
        tapped[k] = true;
    held[k] = down;
}

// Release events may not arrive once focus is gone, so nothing is left held. Fingers are only
// marked released here; Sample reports them and then removes them.
void InputDevices::ReleaseAll() {
    held.reset();
    for (auto& [id, pad] : pads) {
        pad.held.reset();
        pad.axes.fill(0.0f);
    }
    for (auto& [id, f] : fingers)
        if (f.held) {
            f.held = false;
            f.released = true;
        }
}

bool InputDevices::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // By scancode: the key's position, whatever letter the layout prints on it.
        if (!e.key.repeat && e.key.keysym.scancode > 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
            SetKey(static_cast<KeyCode>(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        return true;
    case SDL_TEXTINPUT:
        text += e.text.text;
        return true;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID)
            return true; // fingers arrive as finger events
        mouseDelta += glm::vec2(static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel));
        mousePosition = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID)
            return true;
        // SDL numbers left 1, middle 2, right 3; the game counts left 0, right 1, middle 2.
        int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                : e.button.button == SDL_BUTTON_RIGHT  ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                       : e.button.button - 1;
        // Side buttons 4 and 5 have become 3 and 4 by now; a number out of range is dropped, but
        // the position below is still taken.
        if (b >= 0 && b < kMouseButtonCount)
            SetKey(MouseKey(b), e.type == SDL_MOUSEBUTTONDOWN);
        mousePosition = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        return true;
    }
    case SDL_MOUSEWHEEL: {
        float y = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            y = -y;
        // One NaN or infinity would spoil the sum for the whole sample.
        if (std::isfinite(y))
            wheel += y;
        return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        int64_t key = static_cast<int64_t>(e.tfinger.fingerId);
        Pointer& p = fingers[key];
        // The mask keeps the id non-negative in an int; the map is keyed by the full 64-bit value.
        p.id = static_cast<int>(key & 0x7fffffff);
        // Finger coordinates run from 0 to 1 with y downwards: y 0.25 in a window 800 high becomes
        // 600.
        p.position = {e.tfinger.x * static_cast<float>(width),
                      (1.0f - e.tfinger.y) * static_cast<float>(height)};
        if (e.type == SDL_FINGERDOWN) {
            p.held = true;
            p.pressed = true;
        } else if (e.type == SDL_FINGERUP) {
            p.held = false;
            p.released = true;
        }
        return true;
    }
    case SDL_CONTROLLERDEVICEADDED: {
        SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
        if (gc == nullptr) {
            Log::Warning(std::string("input: a game controller was plugged in but could not be opened: ") +
                         SDL_GetError());
            return true;
        }
        // The added event carries a device index, while the pad's later events carry the instance
        // id, so the entry is filed under the latter.
        int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
        Pad& pad = PadFor(id);
        if (pad.controller && pad.controller != gc)
            SDL_GameControllerClose(pad.controller);
        pad.controller = gc;
        const char* name = SDL_GameControllerName(gc);
        Log::Info(std::string("input: game controller connected: ") + (name ? name : "unnamed"));
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = pads.find(e.cdevice.which);
        if (it != pads.end()) {
            if (it->second.controller)
                SDL_GameControllerClose(it->second.controller);
            // Erasing the entry also drops its held buttons and stick values, so none stays active
            // after unplugging.
            pads.erase(it);
            Log::Info("input: game controller disconnected");
        }
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        if (e.cbutton.button >= kPadButtonCount)
            return true;
        Pad& pad = PadFor(e.cbutton.which);
        bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        if (down && !pad.held[e.cbutton.button])
            pad.tapped[e.cbutton.button] = true;
        pad.held[e.cbutton.button] = down;
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        if (e.caxis.axis >= kPadAxisCount)
            return true;
        // The raw range is -32768 to 32767, so without the clamp the lowest value would fall just
        // below -1.
        float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
        PadFor(e.caxis.which).axes[e.caxis.axis] = v;
        return true;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            ReleaseAll();
            focusLost = true;
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            SetScreenSize(e.window.data1, e.window.data2);
        return false;
    default:
        return false;
    }
}

void InputDevices::OnCursorLock(bool locked) {
    // Switching relative mode warps the pointer, and the warp arrives as one large movement: the
    // view would jump. The movement of the frame in which the lock changes is dropped.
    if (locked != lockedNow)
        dropMotion = true;
    lockedNow = locked;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
}

void InputDevices::OnTextEntry(bool on) {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

// Pad buttons, pad axes and touches are merged into what out already holds; the other fields set
// here are overwritten.
void InputDevices::Sample(RawInput& out, const InputMap&) {
    out.keys = held | tapped;
    tapped.reset();
    for (auto& [id, pad] : pads) {
        out.padElements |= pad.held | pad.tapped;
        pad.tapped.reset();
        // Of several pads the strongest deflection wins, sign included: -0.8 beats 0.3.
        for (int a = 0; a < kPadAxisCount; ++a)
            if (std::fabs(pad.axes[a]) > std::fabs(out.padAxes[a]))
                out.padAxes[a] = pad.axes[a];
    }
    out.focusLost = focusLost;
    focusLost = false;
    out.mouseDelta = dropMotion ? glm::vec2(0.0f) : mouseDelta;
    dropMotion = false;
    out.wheel = wheel;
    out.mousePosition = mousePosition;
    out.text.swap(text);
    text.clear();
    mouseDelta = {0.0f, 0.0f};
    wheel = 0.0f;
    // A lifted finger is reported once with released set, then erased; one still held only loses
    // its pressed and released flags.
    for (auto it = fingers.begin(); it != fingers.end();) {
        out.touches.push_back(it->second);
        it->second.pressed = it->second.released = false;
        it = it->second.held ? std::next(it) : fingers.erase(it);
    }
}

} // namespace dz

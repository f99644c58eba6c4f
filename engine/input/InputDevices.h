#pragma once
// The real devices: keyboard (by position), mouse, touch fingers and game controllers, fed by SDL
// events. Controllers come and go at any moment; one that is unplugged lets go of everything it
// held, so a pulled cable never leaves the player running.

#include "engine/input/InputSource.h"

#include <SDL_events.h>

#include <bitset>
#include <map>
#include <vector>

struct _SDL_GameController;

namespace dz {

class InputDevices : public InputSource {
public:
    InputDevices() = default;
    ~InputDevices() override;
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    // Feed every SDL event here; returns true if it was an input event.
    bool HandleEvent(const SDL_Event& e);

    // The window's size in pixels, for turning SDL's top-down coordinates into bottom-up ones and
    // finger positions into pixels. Window size events update it.
    void SetScreenSize(int width, int height);

    int ControllerCount() const { return static_cast<int>(pads.size()); }

    // In a window on a desktop the mouse is taken for mouse look while playing (relative mode:
    // hidden, and turning never stops at the screen edge). Off by default (offscreen, tests).
    void SetCursorCapture(bool on) { captureCursor = on; }
    bool CapturesCursor() const override { return captureCursor; }

    void Sample(RawInput& out, const InputMap& map) override;
    void OnCursorLock(bool locked) override;
    void OnTextEntry(bool on) override;

    // Lets go of every key, button and finger (the window lost focus).
    void ReleaseAll();

private:
    struct Pad {
        _SDL_GameController* controller = nullptr; // null for a pad we only hear events from
        std::bitset<kPadElementCount> held, tapped;
        std::array<float, kPadAxisCount> axes{};
    };
    Pad& PadFor(int instanceId);
    void SetKey(KeyCode k, bool down);
    glm::vec2 ToScreen(float x, float y) const;

    std::bitset<kKeyCount> held, tapped;
    std::map<int, Pad> pads; // by joystick instance id
    glm::vec2 mouseDelta{0.0f};
    float wheel = 0.0f;
    glm::vec2 mousePosition{0.0f};
    std::string text;
    std::map<int64_t, Pointer> fingers;
    int width = 1280, height = 720;
    bool lockedNow = false;
    bool dropMotion = false;
    bool captureCursor = false;
    bool focusLost = false;
};

} // namespace dz

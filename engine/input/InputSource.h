#pragma once
// What a source of input (the real devices, or a script) hands the input system once per frame.

#include "engine/input/KeyCodes.h"

#include <glm/vec2.hpp>

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace dz {

class InputMap;

inline constexpr int kMousePointerId = -1;

// A mouse or finger on the screen. Positions are pixels from the bottom-left corner, Y up.
struct Pointer {
    int id = kMousePointerId; // the mouse, or a finger id ≥ 0
    glm::vec2 position{0.0f};
    bool held = false;     // down now
    bool pressed = false;  // went down since the last frame (may also have come up again)
    bool released = false; // came up since the last frame
};

struct RawInput {
    // Held keys and mouse buttons, including any that went down and up again within the frame,
    // so a quick tap is never lost.
    std::bitset<kKeyCount> keys;
    std::bitset<kPadElementCount> padElements;
    // Sticks as SDL reports them (−1..1, Y down), triggers 0..1; the largest deflection of all pads.
    std::array<float, kPadAxisCount> padAxes{};
    glm::vec2 mouseDelta{0.0f}; // pixels moved this frame, Y up
    float wheel = 0.0f;         // notches this frame, positive away from the player
    glm::vec2 mousePosition{0.0f};
    std::string text; // typed this frame (UTF-8)
    std::vector<Pointer> touches;

    // Held directly by a script, by the map's indices.
    std::vector<uint8_t> buttons;
    std::vector<uint8_t> touchControls;
    std::vector<glm::vec2> sticks; // touch stick deflection, or drag area movement this frame
    std::vector<float> directAxes;
    std::vector<uint8_t> directAxisSet;

    bool focusLost = false; // the window lost the keyboard focus since the last sample

    void Reset(const InputMap& map);
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Fills `out` (already Reset for `map`) with what happened since the last call.
    virtual void Sample(RawInput& out, const InputMap& map) = 0;
    virtual void OnCursorLock(bool /*locked*/) {}
    // A real pointer in a window that can be taken for mouse look (not a script, not offscreen):
    // the input system then takes it while playing and gives it back on Escape and focus loss.
    virtual bool CapturesCursor() const { return false; }
    // A text field took or gave up the keyboard (phones show their on-screen keyboard).
    virtual void OnTextEntry(bool /*on*/) {}
};

} // namespace dz

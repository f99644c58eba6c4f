#pragma once
// The per-frame input record and the system that fills it once at the start of every frame.
//
// A source (the devices, or a script) is sampled once; keys, pad and touch controls are turned
// into named buttons and axes by the map; game code then reads the record through dz::Input for
// the whole frame, so every reader in a frame sees the same values.

#include "engine/core/World.h"
#include "engine/input/InputMap.h"
#include "engine/input/InputSource.h"
#include "engine/input/ScriptedInput.h"

#include <glm/vec2.hpp>

#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

namespace dz {

struct InputRecord {
    std::bitset<kKeyCount> keys, keysBefore;
    std::vector<uint8_t> buttons, buttonsBefore; // by map button index
    std::vector<float> axes, axesRaw;            // by map axis index
    glm::vec2 mousePosition{0.0f};               // pixels from the bottom-left, Y up
    glm::vec2 mouseDelta{0.0f};
    float wheel = 0.0f;
    std::string text;
    std::vector<Pointer> pointers; // the mouse first, then fingers
    uint64_t frame = 0;            // frames sampled so far
};

// Whether the on-screen touch controls show: by the device used last (Auto), or forced.
enum class TouchControlsMode { Auto, On, Off };

// Add it to the world (World::AddSystem) and it samples at every frame begin, with the real,
// unscaled frame time.
class InputSystem : public WorldSystem {
public:
    explicit InputSystem(InputMap map = InputMap::Defaults());
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The system dz::Input reads; null when none.
    static InputSystem* Current();
    void MakeCurrent();

    const InputMap& Map() const { return map; }
    void SetMap(InputMap newMap);

    // The real devices or another source; null reads nothing. Not owned.
    void SetSource(InputSource* source);
    InputSource* Source() const { return source; }
    // The scripted source this system owns; UseScript() makes it the source.
    ScriptedInput& Script() { return script; }
    void UseScript() { SetSource(&script); }

    // Samples the source. `realDt` is the unscaled frame time: menus keep ramping while paused.
    void BeginFrame(double realDt);
    const InputRecord& Record() const { return record; }
    void OnFrameBegin(World&) override;

    // On-screen controls write here; they are merged with whichever source is active.
    void SetTouchControl(int index, bool held);
    void SetTouchStick(int index, glm::vec2 deflection);
    void AddTouchDrag(int index, glm::vec2 pixels);
    // Holds a touch control for the next sampled frame only (a tap).
    void PressTouchControlOnce(int index);

    // The cursor lock (mouse look): locked while the player wants it and nothing asks for it free.
    // With a source that captures the cursor (the devices in a window), Escape and focus loss let
    // go, and a click into the game (not on an interface control) takes it again; that click is
    // swallowed: it holds no key or button until it is released. While the cursor is free the mouse
    // movement axes ("Mouse X", "Mouse Y") read zero; touch drags and pad sticks still turn.
    void SetCursorLocked(bool locked);
    bool CursorLocked() const { return cursorLocked; }
    // A menu, pause, failed or completed panel wants the pointer for its buttons while it shows:
    // `requester` asks (wanted) or stops asking; the cursor is free while anyone asks. When the last
    // one stops, a capturing source takes the cursor again (back to play).
    void RequestCursorFree(const void* requester, bool wanted);
    bool CursorFreeRequested() const { return !freeRequests.empty(); }
    // Whether a point (pixels from the bottom-left) lies on an interface control, so a click there
    // is the control's and not a click into the game. Installed by the interface; `owner` clears it.
    using PointerOnInterface = std::function<bool(glm::vec2)>;
    void SetPointerOnInterface(const void* owner, PointerOnInterface query);
    void ClearPointerOnInterface(const void* owner);
    const void* PointerOnInterfaceOwner() const { return pointerQueryOwner; }

    // The on-screen touch controls show as a whole after touch input (and at start on a device
    // that has only touch), and hide after keys, mouse or a pad; On and Off force them.
    void SetTouchControlsMode(TouchControlsMode mode) { touchMode = mode; }
    TouchControlsMode GetTouchControlsMode() const { return touchMode; }
    bool TouchControlsShown() const {
        return touchMode == TouchControlsMode::On || (touchMode == TouchControlsMode::Auto && lastInputTouch);
    }
    // True when touch was the last kind of input (false after keys, mouse or pad).
    bool LastInputWasTouch() const { return lastInputTouch; }
    // Touch input that reaches the controls without a finger of the source (the runner's touch).
    void NoteTouchInput();

    // Text entry starts and stops with a text field's focus.
    void SetTextEntry(bool on) {
        if (source)
            source->OnTextEntry(on);
    }

    // Look-ups from interned names, cached per id; -1 when the map has no such entry.
    int AxisSlot(uint32_t id);
    int ButtonSlot(uint32_t id);
    int KeySlot(uint32_t id);
    // Logs once per id and kind that a name is unknown.
    void ReportUnknown(uint32_t id, int kind);

private:
    void Resolve(uint32_t id);
    void UpdateCursorCapture();
    void ApplyCursorLock();
    void NoteInputDevice();
    void MergeOnScreenControls();
    void RaiseControls();
    void UpdateButtons();
    void UpdateAxes(float dt);
    void UpdatePointers(bool mouseLeft);

    InputMap map;
    InputSource* source = nullptr;
    ScriptedInput script;
    RawInput raw;
    InputRecord record;
    std::vector<float> keyRamp; // per key binding, in axis order
    std::vector<uint8_t> touchHeld, touchOnce;
    std::vector<glm::vec2> touchSticks, touchDrags;
    bool cursorWanted = false; // the player's side: Escape or focus loss clear it, a click sets it
    bool cursorLocked = false; // what holds now (wanted and not asked free)
    bool cursorLockTold = false;
    std::vector<const void*> freeRequests;
    PointerOnInterface pointerQuery;
    const void* pointerQueryOwner = nullptr;
    std::bitset<kKeyCount> sourceKeysBefore;  // the source's own keys last frame, for its edges
    std::bitset<kMouseButtonCount> swallowed; // the click that took the cursor, until released
    TouchControlsMode touchMode = TouchControlsMode::Auto;
    bool lastInputTouch = false;
    bool mouseLeftBefore = false;
    struct Slots {
        int axis = -1, button = -1, key = -1;
        uint8_t resolved = 0, reported = 0;
    };
    std::vector<Slots> slots; // by interned id
};

} // namespace dz

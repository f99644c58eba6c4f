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

    void SetCursorLocked(bool locked);
    // Text entry starts and stops with a text field's focus.
    void SetTextEntry(bool on) {
        if (source)
            source->OnTextEntry(on);
    }
    bool CursorLocked() const { return cursorLocked; }

    // Look-ups from interned names, cached per id; -1 when the map has no such entry.
    int AxisSlot(uint32_t id);
    int ButtonSlot(uint32_t id);
    int KeySlot(uint32_t id);
    // Logs once per id and kind that a name is unknown.
    void ReportUnknown(uint32_t id, int kind);

private:
    void Resolve(uint32_t id);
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
    bool cursorLocked = false;
    bool mouseLeftBefore = false;
    struct Slots {
        int axis = -1, button = -1, key = -1;
        uint8_t resolved = 0, reported = 0;
    };
    std::vector<Slots> slots; // by interned id
};

} // namespace dz

#pragma once
// On-screen touch controls. They feed the input layer's names, so game code reads "Horizontal",
// "Fire1" or the Space key the same whether they came from a keyboard, a pad or a finger.

#include "engine/render/LiveList.h"
#include "engine/ui/UIControls.h"

#include <glm/vec2.hpp>

#include <string>

namespace dz {

enum class TouchStickMode {
    Stick, // deflection from the centre, −1..1 per axis (the movement joystick, the steering)
    Drag,  // movement of the finger, like a mouse (the look area)
};

class TouchJoystick : public UIControl {
public:
    std::string stick = "Joystick"; // the input map's touch stick or drag area
    TouchStickMode mode = TouchStickMode::Stick;
    float radius = 0.0f;  // full deflection this far from the centre, canvas units; 0: half the rect
    Ref<GameObject> knob; // moved to show the deflection

    // The deflection shown now (-1..1 each, Y up).
    glm::vec2 Deflection() const { return deflection; }
    // Deflects the stick as a finger would, until changed (the runner's touch timeline).
    void SetDeflection(glm::vec2 d);

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e, bool over) override;
    void OnDisable() override { LetGo(); } // a control set switched off mid-touch lets go
    void LetGo() override;
    // The look area is for fingers; the mouse looks by taking the cursor instead.
    bool TakesMouse() const override { return mode != TouchStickMode::Drag; }

    static void Reflect(TypeBuilder<TouchJoystick>& t);

private:
    void Feed();
    glm::vec2 deflection{0.0f};
    int stickIndex = -2; // -2 not looked up yet, -1 unknown
};

class TouchButton : public UIControl {
public:
    std::string control; // the input map's touch control; empty: this object's name ("JumpButton")

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e, bool over) override;
    void OnDisable() override { LetGo(); }
    void LetGo() override;
    // Holds the control for the next frame only (a tap), as the runner's click does.
    void Tap();

    const std::string& ControlName() const;

    static void Reflect(TypeBuilder<TouchButton>& t);

private:
    void Feed(bool on);
    int controlIndex = -2;
};

// The root of the on-screen touch controls, on an object with its own (nested) Canvas. The
// interface shows that canvas as a whole while the input layer wants touch controls (after touch
// input, or forced on) and hides it otherwise, letting go of anything held on it; which controls
// are in it stays with the controls' own objects (the missions' on-foot and vehicle sets).
class TouchCanvas : public Component {
public:
    bool shown = false; // written by the interface each frame (read by scenarios)

    void OnEnable() override;
    void OnDisable() override;
    ~TouchCanvas() override;
    static void Reflect(TypeBuilder<TouchCanvas>& t);
    LiveSlot liveSlot;
};

// On a menu, pause, failed or completed panel: while its object is active the cursor is free for
// the panel's buttons (mouse look stops); when it goes, the game takes the cursor again. Not on
// the on-foot controls panel, which is up during play.
class CursorFreeWhileShown : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    ~CursorFreeWhileShown() override;
    static void Reflect(TypeBuilder<CursorFreeWhileShown>&) {}

private:
    bool asking = false;
};

} // namespace dz

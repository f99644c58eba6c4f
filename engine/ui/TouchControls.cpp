/*
 * Turns pointer events on on-screen sticks and buttons into input layer state. A stick in Stick
 * mode goes from OnPointerDrag through SetDeflection, which moves the knob, to Feed; in Drag mode
 * the pointer's movement goes straight to the input system. Buttons send on and off through their
 * own Feed, and LetGo ends a hold when the control is disabled. Input map indices are cached per
 * control. The last two components tie a list entry and a cursor request to being enabled.
 */
#include "engine/ui/TouchControls.h"

#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UIRect.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <cmath>

namespace dz {
namespace {

// Looks an input name up once per control; an unknown one is logged once.
int ResolveInputName(int& cached, int found, const Component& c, const std::string& name, const char* kind) {
    // -2 marks a name not resolved yet. The first result is kept, -1 included, so changing the
    // name later has no effect on this control.
    if (cached == -2) {
        cached = found;
        if (found < 0)
            Log::Warning(c.gameObject().Path() + ": the input map has no touch " + kind + " named '" + name +
                         "'");
    }
    return cached;
}

} // namespace

void TouchJoystick::SetDeflection(glm::vec2 d) {
    // A NaN or infinite deflection is dropped and the previous one stays.
    if (!std::isfinite(d.x) || !std::isfinite(d.y))
        return;
    float len = glm::length(d);
    // Limits the length, not each axis, so diagonals are no stronger: (3, 4) has length 5 and
    // becomes (0.6, 0.8).
    deflection = len > 1.0f ? d / len : d;
    if (knob)
        if (Ref<UIRect> self = GetComponent<UIRect>())
            if (Ref<UIRect> k = knob->GetComponent<UIRect>()) {
                // With radius 0 the shorter side counts: a 120 by 80 box gives 40, so a deflection
                // of (0.5, 0) puts the knob 20 units right.
                float r = radius > 0 ? radius : 0.5f * std::min(self->box.size.x, self->box.size.y);
                k->anchoredPosition = deflection * r;
            }
    Feed();
}

void TouchJoystick::Feed() {
    InputSystem* input = InputSystem::Current();
    if (!input)
        return;
    int i = ResolveInputName(stickIndex, input->Map().TouchStickIndex(stick), *this, stick, "stick");
    if (i >= 0 && mode == TouchStickMode::Stick)
        input->SetTouchStick(i, deflection);
}

void TouchJoystick::OnPointerDown(const PointerEvent& e) {
    if (interactable)
        OnPointerDrag(e);
}

void TouchJoystick::OnPointerDrag(const PointerEvent& e) {
    if (!interactable)
        return;
    Ref<UIRect> self = GetComponent<UIRect>();
    if (!self)
        return;
    if (mode == TouchStickMode::Drag) {
        // Look drags count in reference pixels, so the turn per swipe is the same on any screen.
        InputSystem* input = InputSystem::Current();
        int i = input ? ResolveInputName(stickIndex, input->Map().TouchStickIndex(stick), *this, stick,
                                         "drag area")
                      : -1;
        if (i >= 0 && self->toScreen.scale.x != 0 && self->toScreen.scale.y != 0)
            input->AddTouchDrag(i, e.delta / self->toScreen.scale);
        return;
    }
    float r = radius > 0 ? radius : 0.5f * std::min(self->box.size.x, self->box.size.y);
    // Pointer positions are in pixels, the radius in canvas units. At scale 2 a radius of 50 is
    // 100 pixels, so a pointer 50 pixels right of the centre deflects by 0.5. The absolute value
    // keeps a mirrored rectangle's radius positive.
    glm::vec2 rPixels = r * glm::abs(self->toScreen.scale);
    if (rPixels.x <= 0 || rPixels.y <= 0)
        return;
    SetDeflection((e.position - self->screen.Centre()) / rPixels);
}

void TouchJoystick::OnPointerUp(const PointerEvent&, bool) {
    // Does not ask for interactable, so a stick disabled mid-touch still returns to the centre.
    SetDeflection({0.0f, 0.0f});
}

void TouchJoystick::LetGo() {
    held = false;
    // A stick already at rest feeds nothing when it is disabled.
    if (deflection != glm::vec2(0.0f))
        SetDeflection({0.0f, 0.0f});
}

void TouchJoystick::Reflect(TypeBuilder<TouchJoystick>& t) {
    DZ_FIELDS(t, interactable, stick, mode);
    t.InternalRef(&TouchJoystick::target); // a UIControl member a stick does not use
    DZ_FIELDS(t, radius, knob);
}

const std::string& TouchButton::ControlName() const {
    return control.empty() ? gameObject().name : control;
}

void TouchButton::Feed(bool on) {
    InputSystem* input = InputSystem::Current();
    if (!input)
        return;
    int i = ResolveInputName(controlIndex, input->Map().TouchControlIndex(ControlName()), *this,
                             ControlName(), "control");
    if (i >= 0)
        input->SetTouchControl(i, on);
}

void TouchButton::OnPointerDown(const PointerEvent&) {
    if (interactable)
        Feed(true);
}

void TouchButton::OnPointerUp(const PointerEvent&, bool) {
    // Sent even when no longer interactable; otherwise a button disabled during a press would stay
    // down.
    Feed(false);
}

void TouchButton::LetGo() {
    // Must be tested before held is cleared below, since it decides whether there is a press to
    // end.
    if (held)
        Feed(false);
    held = false;
}

void TouchButton::Tap() {
    InputSystem* input = InputSystem::Current();
    if (!input || !interactable)
        return;
    // While the script is the active input source the tap goes to it by name; otherwise it goes to
    // the touch control by index.
    if (input->Source() == &input->Script())
        input->Script().Press(ControlName());
    else
        input->PressTouchControlOnce(input->Map().TouchControlIndex(ControlName()));
}

void TouchButton::Reflect(TypeBuilder<TouchButton>& t) {
    DZ_FIELDS(t, interactable, control);
    t.InternalRef(&TouchButton::target); // a UIControl member a touch button does not use
    t.Message("OnClick", &TouchButton::Tap);
}

void TouchCanvas::Reflect(TypeBuilder<TouchCanvas>& t) {
    DZ_FIELDS(t, shown);
}

void TouchCanvas::OnEnable() {
    LiveList<TouchCanvas>::Add(this, liveSlot);
}
void TouchCanvas::OnDisable() {
    LiveList<TouchCanvas>::Remove(liveSlot);
}
TouchCanvas::~TouchCanvas() {
    // Covers destruction without OnDisable, so the list keeps no pointer to a dead canvas.
    LiveList<TouchCanvas>::Remove(liveSlot);
}

void CursorFreeWhileShown::OnEnable() {
    if (InputSystem* input = InputSystem::Current()) {
        input->RequestCursorFree(this, true);
        asking = true;
    }
}

void CursorFreeWhileShown::OnDisable() {
    // Withdraws the request only if this component made one; the request is identified by the
    // component's address.
    if (InputSystem* input = InputSystem::Current(); input && asking)
        input->RequestCursorFree(this, false);
    asking = false;
}

CursorFreeWhileShown::~CursorFreeWhileShown() {
    // After a normal OnDisable, asking is already false and this withdraws nothing.
    CursorFreeWhileShown::OnDisable();
}

} // namespace dz

#pragma once
// Interface controls: button, slider, text field and scrolling list. Each takes pointer events
// from the UI system (UISystem.h): a press lands on the topmost element under the pointer and
// goes to the nearest control on it or above it in the hierarchy, which keeps the pointer until
// it is lifted. Handlers bound in scene data are named messages: a target object and a method.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Message.h"

#include <glm/vec2.hpp>

#include <functional>
#include <string>
#include <vector>

namespace dz {

class UIRect;

struct PointerEvent {
    int pointer = -1;      // the mouse (−1) or a finger
    glm::vec2 position{0}; // pixels from the bottom-left
    glm::vec2 delta{0};    // pixels moved since the last event of this pointer
};

class UIControl : public Component {
public:
    bool interactable = true;
    // The handler bound in data: `method` sent to `target`, every component of it that receives
    // it (a click, a slider's new value, a text field's submit).
    Ref<GameObject> target;
    std::string method;

    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerDrag(const PointerEvent&) {}
    // `over` tells whether the pointer came up over this control (then OnClick follows).
    virtual void OnPointerUp(const PointerEvent&, bool /*over*/) {}
    virtual void OnClick() {}
    // The pointer's wheel turned over this control.
    virtual bool OnScroll(float /*notches*/) { return false; }
    // Whether the mouse works this control; one that does not (the touch look area) leaves the
    // click to the game, which takes the cursor for mouse look.
    virtual bool TakesMouse() const { return true; }
    // Lets go of what a pointer holds down (the touch controls were hidden mid-touch).
    virtual void LetGo() { held = false; }

    bool held = false; // a pointer is down on it now

protected:
    // Sends the bound message; a binding with a method but no target is logged once.
    void SendBound(const char* what, const MessageArg& arg = {}) const;

private:
    mutable bool reported = false;
};

class UIButton : public UIControl {
public:
    // A number sent with the click ("SpecficLevelBtn" with the level's index); empty: none. A
    // whole number arrives as an integer, others as a float.
    std::string argument;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // Escape or the pad's B clicks it while it can be clicked (a panel's back button).
    bool cancel = false;

    UIButton() = default;
    // Handlers added at run time belong to this button alone; a clone starts without them.
    UIButton(const UIButton& other);

    void AddClickHandler(std::function<void()> handler) { handlers.push_back(std::move(handler)); }
    void RemoveClickHandlers() { handlers.clear(); }
    // What a click does: the bound message, then the run-time handlers. Nothing when not
    // interactable.
    void Click();
    int clickCount = 0; // clicks so far (for tests and the runner's trace)

    void OnClick() override { Click(); }
    void OnUpdate() override; // tints the graphic on this object

    static void Reflect(TypeBuilder<UIButton>& t);

private:
    std::vector<std::function<void()>> handlers;
    bool badArgumentReported = false;
};

class UISlider : public UIControl {
public:
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    Ref<GameObject> fillRect;   // stretched from the left to the value
    Ref<GameObject> handleRect; // placed at the value
    // The bound message is sent with the new value.

    // Clamps (and rounds with wholeNumbers); a change notifies. Writing `value` directly does
    // not notify, but the fill and handle still follow it.
    void SetValue(float v);
    float NormalizedValue() const;
    void UpdateVisuals();

    void OnPointerDown(const PointerEvent& e) override { SetFromPointer(e); }
    void OnPointerDrag(const PointerEvent& e) override { SetFromPointer(e); }
    void OnLateUpdate() override { UpdateVisuals(); }

    std::vector<std::function<void(float)>> changeHandlers; // run-time listeners, not cloned
    UISlider() = default;
    UISlider(const UISlider& other);

    static void Reflect(TypeBuilder<UISlider>& t);

private:
    void SetFromPointer(const PointerEvent& e);
};

class UIInputField : public UIControl {
public:
    std::string text;
    int characterLimit = 0;      // 0: no limit
    Ref<GameObject> textObject;  // a UIText that shows `text`; default the first one below
    Ref<GameObject> placeholder; // shown while `text` is empty
    // The bound message is sent when Return is pressed while focused; the receiver reads `text`.
    std::vector<std::function<void(const std::string&)>> submitHandlers; // not cloned

    UIInputField() = default;
    UIInputField(const UIInputField& other);

    bool Focused() const { return focused; }
    void Focus(bool on);
    // Typed text, Backspace, Return: called by the UI system each frame while focused.
    void TakeKeys();
    void Submit();
    int submitCount = 0;

    void OnClick() override { Focus(true); }
    void FocusByClick() { Focus(true); }
    void OnLateUpdate() override; // shows the text

    static void Reflect(TypeBuilder<UIInputField>& t);

private:
    bool focused = false;
};

// The text field that has the keyboard, if any.
UIInputField* FocusedInputField();

// A list whose content (a child taller than the list) scrolls by dragging and by the wheel; the
// list clips what lies outside it.
class UIScrollList : public UIControl {
public:
    Ref<GameObject> content;
    bool vertical = true;
    bool horizontal = false;
    float wheelStep = 30.0f; // canvas units per wheel notch
    bool clip = true;
    glm::vec2 scroll{0.0f}; // how far the content is moved, canvas units, kept in range

    void ScrollBy(glm::vec2 units);
    void OnPointerDrag(const PointerEvent& e) override;
    bool OnScroll(float notches) override;

    static void Reflect(TypeBuilder<UIScrollList>& t);
};

} // namespace dz

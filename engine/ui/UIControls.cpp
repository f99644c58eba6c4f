/*
 * Implements how buttons, sliders, text fields and scrolling lists react to input and report it.
 * An action such as a click, a changed value or a submit first sends the bound message through
 * SendBound, then calls a copy of the run-time handlers. Visuals are refreshed separately in the
 * per-frame updates, so fields written directly show up too. Text fields share one focus
 * reference, which Focus keeps in step with their flags and with the input system's text entry
 * state.
 */
#include "engine/ui/UIControls.h"

#include "engine/core/Log.h"
#include "engine/core/Message.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

#include <glm/common.hpp>

#include <charconv>
#include <cmath>
#include <optional>

namespace dz {
namespace {

// The field holding the keyboard. Focus is what changes it, so that at most one field has its
// focused flag set.
Ref<UIInputField> gFocused;

// Erases the last UTF-8 character.
void PopCharacter(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        // Bytes of the form 10xxxxxx continue a character, so popping goes on until a lead byte is
        // gone. For "é" (C3 A9), A9 is removed first, then C3 ends the loop.
        if ((c & 0xC0) != 0x80)
            break;
    }
}

size_t CountCharacters(const std::string& s) {
    size_t n = 0;
    // Counts every byte that is not a continuation byte: "né" has three bytes but gives 2.
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// "3" → integer 3, "0.5" → float 0.5, anything else → none.
std::optional<MessageArg> ParseArgument(const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    int32_t i = 0;
    // The whole text must be consumed, so "3x" is no number. "3000000000" overflows the integer
    // and falls through to the float; "inf" parses there but is refused as not finite.
    if (auto r = std::from_chars(begin, end, i); r.ec == std::errc() && r.ptr == end)
        return MessageArg(i);
    float f = 0;
    if (auto r = std::from_chars(begin, end, f); r.ec == std::errc() && r.ptr == end && std::isfinite(f))
        return MessageArg(f);
    return std::nullopt;
}

} // namespace

// ---- binding ----

void UIControl::SendBound(const char* what, const MessageArg& arg) const {
    // No method means nothing is bound, which is normal for a control that uses run-time handlers.
    if (method.empty())
        return;
    if (!target) {
        if (!reported)
            Log::Warning(gameObject().Path() + ": " + what + " is bound to '" + method +
                         "' with no target object");
        reported = true;
        return;
    }
    SendMessage(*target, method, arg, Delivery::ToObject, Receiver::Required);
}

// ---- button ----

UIButton::UIButton(const UIButton& other)
    : UIControl(other), argument(other.argument), normalColor(other.normalColor),
      pressedColor(other.pressedColor), disabledColor(other.disabledColor), cancel(other.cancel) {}

void UIButton::Click() {
    if (!interactable)
        return;
    ++clickCount;
    // An argument that is not a number holds back the bound message, but the run-time handlers
    // below still run.
    if (argument.empty()) {
        SendBound("the click");
    } else if (auto number = ParseArgument(argument)) {
        SendBound("the click", *number);
    } else if (!badArgumentReported) {
        badArgumentReported = true;
        Log::Warning(gameObject().Path() + ": the click's argument '" + argument +
                     "' is not a number; messages carry numbers only (add a run-time click handler instead)");
    }
    // A handler may add or remove handlers; walk a copy.
    std::vector<std::function<void()>> now = handlers;
    for (auto& h : now)
        h();
}

void UIButton::OnUpdate() {
    // Disabled wins over held, and held over normal. The tint is kept apart from the graphic's own
    // colour, which stays unchanged.
    if (Ref<UIGraphic> g = GetComponent<UIGraphic>())
        g->tint = !interactable ? disabledColor : held ? pressedColor : normalColor;
}

void UIButton::Reflect(TypeBuilder<UIButton>& t) {
    DZ_FIELDS(t, interactable, target, method, argument, normalColor, pressedColor, disabledColor, cancel);
    t.NamesMessage("method");
    // A click by message ("OnClick"), as the scenario timeline and other components send it.
    t.Message("OnClick", &UIButton::Click);
}

// ---- slider ----

UISlider::UISlider(const UISlider& other)
    : UIControl(other), value(other.value), minValue(other.minValue), maxValue(other.maxValue),
      wholeNumbers(other.wholeNumbers), fillRect(other.fillRect), handleRect(other.handleRect) {}

float UISlider::NormalizedValue() const {
    // Written as a negation so that a NaN limit, like an empty or reversed range, gives 0 and
    // never reaches the division.
    if (!(maxValue > minValue))
        return 0.0f;
    float n = (value - minValue) / (maxValue - minValue);
    return std::isfinite(n) ? glm::clamp(n, 0.0f, 1.0f) : 0.0f;
}

void UISlider::SetValue(float v) {
    if (!std::isfinite(v))
        return;
    // The limits may be given in reverse, while clamp needs the lower one first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = glm::clamp(v, lo, hi);
    if (wholeNumbers)
        v = std::nearbyint(v);
    // An unchanged value notifies nobody, which also ends the recursion when a handler sets the
    // same value again.
    if (v == value)
        return;
    // Stored before notifying, so receivers that read the slider see the new value. The loop below
    // reads the member for each handler: if one calls SetValue, those after it get the newer
    // value.
    value = v;
    UpdateVisuals();
    SendBound("the value change", MessageArg(value));
    std::vector<std::function<void(float)>> now = changeHandlers;
    for (auto& h : now)
        h(value);
}

void UISlider::UpdateVisuals() {
    // With a range of 0 to 10, a value of 2.5 gives 0.25: the fill's anchors span the left quarter
    // and both handle anchors sit at its end.
    float n = NormalizedValue();
    if (fillRect)
        if (Ref<UIRect> r = fillRect->GetComponent<UIRect>()) {
            r->anchorMin.x = 0.0f;
            r->anchorMax.x = n;
        }
    if (handleRect)
        if (Ref<UIRect> r = handleRect->GetComponent<UIRect>())
            r->anchorMin.x = r->anchorMax.x = n;
}

void UISlider::SetFromPointer(const PointerEvent& e) {
    if (!interactable)
        return;
    Ref<UIRect> r = GetComponent<UIRect>();
    if (!r || r->screen.size.x <= 0)
        return;
    // For a rectangle starting at x = 100 and 200 wide, a pointer at 150 gives 0.25, which is 2 in
    // a range of 0 to 8. Pointers beyond the ends give the limits.
    float n = glm::clamp((e.position.x - r->screen.min.x) / r->screen.size.x, 0.0f, 1.0f);
    SetValue(minValue + n * (maxValue - minValue));
}

void UISlider::Reflect(TypeBuilder<UISlider>& t) {
    DZ_FIELDS(t, interactable, value, minValue, maxValue, wholeNumbers, fillRect, handleRect, target, method);
    t.NamesMessage("method");
    // As a drag would set it (clamped, rounded, notifying): the scenario timeline's "call".
    t.Operation("SetValue", &UISlider::SetValue);
}

// ---- input field ----

UIInputField::UIInputField(const UIInputField& other)
    : UIControl(other), text(other.text), characterLimit(other.characterLimit), textObject(other.textObject),
      placeholder(other.placeholder) {}

void UIInputField::Focus(bool on) {
    // Only gaining focus needs an interactable field; a disabled one can still give it up.
    if (on && !interactable)
        return;
    if (on && gFocused && gFocused.Get() != this)
        gFocused->focused = false;
    const bool was = focused;
    focused = on;
    if (on)
        gFocused = Ref<UIInputField>(this);
    else if (gFocused.Get() == this)
        gFocused = {};
    // The input system is told only on a change, so clicking a focused field again does not repeat
    // the request.
    if (was != on)
        if (InputSystem* input = InputSystem::Current())
            input->SetTextEntry(on);
}

void UIInputField::TakeKeys() {
    if (!focused)
        return;
    // Looked up on the first call with focus and then kept. The results are dereferenced
    // unchecked, so these names must exist in the key table.
    static const KeyCode kBackspace = *KeyFromName("Backspace");
    static const KeyCode kReturn = *KeyFromName("Return");
    static const KeyCode kEnter = *KeyFromName("Keypad Enter");
    static const KeyCode kEscape = *KeyFromName("Escape");
    for (char c : Input::InputString()) {
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!continuation && characterLimit > 0 &&
            CountCharacters(text) >= static_cast<size_t>(characterLimit))
            continue;
        if (continuation && text.empty())
            continue;
        text.push_back(c);
    }
    // Keys are handled after typed characters, so a Return in the same frame submits text that
    // includes them. Submitting keeps the focus, and Escape drops it without clearing the text.
    if (Input::GetKeyDown(kBackspace))
        PopCharacter(text);
    if (Input::GetKeyDown(kReturn) || Input::GetKeyDown(kEnter))
        Submit();
    if (Input::GetKeyDown(kEscape))
        Focus(false);
}

void UIInputField::Submit() {
    if (!interactable)
        return;
    ++submitCount;
    // The message carries no argument. The handlers get a reference to the field's own text, so
    // one that clears it changes what the later ones receive.
    SendBound("the submit");
    std::vector<std::function<void(const std::string&)>> now = submitHandlers;
    for (auto& h : now)
        h(text);
}

void UIInputField::OnLateUpdate() {
    if (!textObject)
        if (Ref<UIText> t = GetComponentInChildren<UIText>())
            textObject = Ref<GameObject>(&t->gameObject());
    // A text component on the field's own object is never written to, even if the search above
    // found it.
    if (textObject && textObject.Get() != &gameObject())
        if (Ref<UIText> t = textObject->GetComponent<UIText>())
            t->text = text;
    // Focusing an empty field hides the placeholder before anything is typed.
    if (placeholder)
        placeholder->SetActive(text.empty() && !focused);
}

void UIInputField::Reflect(TypeBuilder<UIInputField>& t) {
    DZ_FIELDS(t, interactable, text, characterLimit, textObject, placeholder, target, method);
    t.NamesMessage("method");
    t.Message("OnClick", &UIInputField::FocusByClick);
}

UIInputField* FocusedInputField() {
    return gFocused.Get();
}

// ---- scroll list ----

void UIScrollList::ScrollBy(glm::vec2 units) {
    if (!content)
        return;
    Ref<UIRect> self = GetComponent<UIRect>();
    Ref<UIRect> c = content->GetComponent<UIRect>();
    if (!self || !c)
        return;
    // Content 500 high in a list 200 high can scroll from 0 to 300. Content smaller than the list
    // gives 0 and stays in place.
    glm::vec2 range = glm::max(c->box.size - self->box.size, glm::vec2(0.0f));
    if (!vertical)
        units.y = 0;
    if (!horizontal)
        units.x = 0;
    scroll = glm::clamp(scroll + units, glm::vec2(0.0f), range);
    // Content rests at anchored position 0; scrolling down the list moves it up, right moves it left.
    c->anchoredPosition = {-scroll.x, scroll.y};
}

void UIScrollList::OnPointerDrag(const PointerEvent& e) {
    Ref<UIRect> self = GetComponent<UIRect>();
    if (!interactable || !self || self->toScreen.scale.x == 0 || self->toScreen.scale.y == 0)
        return;
    glm::vec2 units = e.delta / self->toScreen.scale;
    // The signs make the content follow the pointer: at scale 2, a drag of 40 pixels up adds 20 to
    // the vertical scroll, which raises the content by 20 units.
    ScrollBy({-units.x, units.y});
}

bool UIScrollList::OnScroll(float notches) {
    if (!interactable)
        return false;
    // A positive notch scrolls back towards the top. The event counts as taken even when the list
    // is already at its end.
    ScrollBy({0.0f, -notches * wheelStep});
    return true;
}

void UIScrollList::Reflect(TypeBuilder<UIScrollList>& t) {
    DZ_FIELDS(t, interactable, content, vertical);
    t.InternalRef(&UIScrollList::target); // a UIControl member a list does not use
    DZ_FIELDS(t, horizontal, wheelStep, clip);
}

} // namespace dz

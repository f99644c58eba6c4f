// Focus navigation by keys and pad: which controls can take the focus, which one a direction
// leads to, what Submit and Cancel do, and the frame that shows the focus (UISystem.h).
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UISystem.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dz {
namespace {

const InputId kHorizontal("Horizontal");
const InputId kVertical("Vertical");
const InputId kUp("Navigate Up");
const InputId kDown("Navigate Down");
const InputId kLeft("Navigate Left");
const InputId kRight("Navigate Right");
const InputId kSubmit("Submit");
const InputId kCancel("Cancel");

constexpr float kStickThreshold = 0.5f; // a stick or key axis past this is a direction
constexpr double kFirstRepeat = 0.4;    // s held before a direction repeats
constexpr double kRepeat = 0.15;        // s between repeats
constexpr float kSliderStep = 0.1f;     // of the slider's range, per step
constexpr float kFrame = 4.0f;          // px, the focus frame's width
const glm::vec4 kFocusColour{1.0f, 0.96f, 0.75f, 1.0f};

glm::vec2 Centre(const UIControl& c) {
    Ref<UIRect> r = c.GetComponent<UIRect>();
    return r ? r->screen.min + r->screen.size * 0.5f : glm::vec2(0.0f);
}

// The direction held now: the axes (keys, left stick) and the pad's cross; one axis at a time,
// the larger one winning.
glm::ivec2 HeldDirection() {
    float x = Input::GetAxisRaw(kHorizontal), y = Input::GetAxisRaw(kVertical);
    if (Input::GetButton(kRight))
        x = 1.0f;
    if (Input::GetButton(kLeft))
        x = -1.0f;
    if (Input::GetButton(kUp))
        y = 1.0f;
    if (Input::GetButton(kDown))
        y = -1.0f;
    if (std::fabs(x) < kStickThreshold && std::fabs(y) < kStickThreshold)
        return {0, 0};
    if (std::fabs(x) >= std::fabs(y))
        return {x > 0 ? 1 : -1, 0};
    return {0, y > 0 ? 1 : -1};
}

} // namespace

void UISystem::SetFocus(UIControl* control, bool shown) {
    focus = Ref<UIControl>(control);
    focusShown = control && shown;
}

// A control takes the focus when it can be clicked where it is: enabled, interactable, laid out
// this frame, and not under another element that catches pointers (a loading cover, a popup).
bool UISystem::Navigable(const UIControl& c) const {
    if (!c.isActiveAndEnabled() || !c.interactable || !c.TakesMouse())
        return false;
    if (!dynamic_cast<const UIButton*>(&c) && !dynamic_cast<const UISlider*>(&c))
        return false;
    Ref<UIRect> r = c.GetComponent<UIRect>();
    if (!r || r->screen.size.x <= 0.0f || r->screen.size.y <= 0.0f)
        return false;
    return ControlAt(Centre(c)) == &c;
}

// With nothing focused: the largest control (a panel's main button: PLAY, START, BUY), the one
// nearest the middle of the screen among equals.
UIControl* UISystem::FirstFocus() const {
    UIControl* best = nullptr;
    float bestArea = 0.0f, bestDistance = std::numeric_limits<float>::max();
    const glm::vec2 middle = screen * 0.5f;
    for (const Element& e : elements)
        for (Component* comp : e.object->components())
            if (auto* c = dynamic_cast<UIControl*>(comp); c && Navigable(*c)) {
                const float area = e.rect->screen.size.x * e.rect->screen.size.y;
                const float d = glm::length(Centre(*c) - middle);
                const bool equal = std::fabs(area - bestArea) <= 0.01f * std::max(area, bestArea);
                if ((!equal && area > bestArea) || (equal && d < bestDistance)) {
                    bestArea = area;
                    bestDistance = d;
                    best = c;
                }
            }
    return best;
}

// The nearest control ahead in `direction`: ahead by more than a pixel, ranked by the distance
// ahead plus twice the distance aside, so a control in line beats a nearer one off to the side.
UIControl* UISystem::Neighbour(const UIControl& from, glm::vec2 direction) const {
    const glm::vec2 origin = Centre(from);
    UIControl* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Element& e : elements)
        for (Component* comp : e.object->components()) {
            auto* c = dynamic_cast<UIControl*>(comp);
            if (!c || c == &from || !Navigable(*c))
                continue;
            const glm::vec2 v = Centre(*c) - origin;
            const float ahead = glm::dot(v, direction);
            if (ahead <= 1.0f)
                continue;
            const float aside = std::fabs(v.x * direction.y - v.y * direction.x);
            const float score = ahead + 2.0f * aside;
            if (score < bestScore) {
                bestScore = score;
                best = c;
            }
        }
    return best;
}

void UISystem::Navigate() {
    InputSystem* input = InputSystem::Current();
    if (!input)
        return;
    const InputRecord& rec = input->Record();
    if (rec.mouseDelta != glm::vec2(0.0f))
        focusShown = false;
    for (const Pointer& p : rec.pointers)
        if (p.pressed)
            focusShown = false;
    // Only a panel that wants the pointer is worked by keys: in play they move the player.
    if (!input->CursorFreeRequested() || FocusedInputField()) {
        navigating = false;
        return;
    }
    if (!navigating) {
        // A direction already held when the panel comes (the player was walking) is no step.
        navigating = true;
        heldDirection = HeldDirection();
        nextRepeat = std::numeric_limits<double>::infinity(); // until it is let go
    }
    if (Input::GetButtonDown(kCancel))
        for (const Element& e : elements)
            if (Ref<UIButton> b = e.object->GetComponent<UIButton>(); b && b->cancel && Navigable(*b)) {
                b->Click();
                return;
            }
    if (focus && !Navigable(*focus))
        focus = Ref<UIControl>();

    const glm::ivec2 dir = HeldDirection();
    bool step = false;
    if (dir != glm::ivec2(0) && dir != heldDirection) {
        step = true;
        nextRepeat = Time::UnscaledTime() + kFirstRepeat;
    } else if (dir != glm::ivec2(0) && Time::UnscaledTime() >= nextRepeat) {
        step = true;
        nextRepeat = Time::UnscaledTime() + kRepeat;
    }
    heldDirection = dir;
    if (step) {
        if (!focus || !focusShown) {
            // The first key shows the focus where it was, or picks a first control.
            if (!focus)
                focus = Ref<UIControl>(FirstFocus());
            focusShown = focus.Get() != nullptr;
        } else if (auto* slider = dynamic_cast<UISlider*>(focus.Get()); slider && dir.y == 0) {
            slider->SetValue(slider->value +
                             static_cast<float>(dir.x) * kSliderStep * (slider->maxValue - slider->minValue));
        } else if (UIControl* next = Neighbour(*focus, glm::vec2(dir))) {
            focus = Ref<UIControl>(next);
        }
    }
    if (Input::GetButtonDown(kSubmit) && focus && focusShown)
        if (auto* button = dynamic_cast<UIButton*>(focus.Get()))
            button->Click();
}

// A frame round the focused control, with a fainter one outside it.
void UISystem::DrawFocus(Canvas2D& target) const {
    if (!FocusShown() || !focus->isActiveAndEnabled())
        return;
    Ref<UIRect> r = focus->GetComponent<UIRect>();
    if (!r)
        return;
    const float h = screen.y;
    auto frame = [&](float grow, float width, glm::vec4 colour) {
        const glm::vec2 min = r->screen.min - glm::vec2(grow);
        const glm::vec2 size = r->screen.size + glm::vec2(2.0f * grow);
        const float top = h - (min.y + size.y);
        target.DrawRect({min.x, top, size.x, width}, colour);
        target.DrawRect({min.x, top + size.y - width, size.x, width}, colour);
        target.DrawRect({min.x, top + width, width, size.y - 2.0f * width}, colour);
        target.DrawRect({min.x + size.x - width, top + width, width, size.y - 2.0f * width}, colour);
    };
    frame(kFrame, kFrame, kFocusColour);
    frame(2.0f * kFrame + 1.0f, 2.0f, glm::vec4(kFocusColour.r, kFocusColour.g, kFocusColour.b, 0.35f));
}

} // namespace dz

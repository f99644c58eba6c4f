/*
 * Runs the interface for a frame: layout, pointers, key navigation, typing and drawing. Each
 * layout rebuilds `elements`, a flat list in drawing order with the clip that applies to each
 * entry; drawing walks it forwards and hit tests walk it backwards, so the topmost element answers
 * first. The list holds raw pointers, so it is rebuilt before use wherever objects may have gone
 * since. `captures` ties a pressed pointer to its control until release, wherever the pointer
 * moves meanwhile. Drawing happens in a drawer registered with a render system, or in OnRender
 * when none is attached. The last two functions let a runner click controls and move sticks by
 * name.
 */
#include "engine/ui/UISystem.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Font.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIText.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace dz {
namespace {

// Boxes that don't meet give size zero, and such a box contains no point, so everything under that
// clip is out of reach of pointers.
UIBox Intersect(const UIBox& a, const UIBox& b) {
    glm::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.Max(), b.Max());
    return {lo, glm::max(hi - lo, glm::vec2(0.0f))};
}

// A control catches pointers even with no graphic beside it. Disabled components don't count.
bool CatchesPointers(const GameObject& obj) {
    for (Component* c : obj.components()) {
        if (!c->enabled())
            continue;
        if (auto* g = dynamic_cast<UIGraphic*>(c); g && g->raycastTarget)
            return true;
        if (dynamic_cast<UIControl*>(c))
            return true;
    }
    return false;
}

// Climbs from the object that was hit to the nearest active control, so a press on a button's
// label finds the button. The canvas object itself is still searched before the climb stops.
// Whether the control is interactable is left to the callers.
UIControl* ControlOn(GameObject* obj) {
    for (GameObject* o = obj; o; o = o->parent()) {
        for (Component* c : o->components())
            if (auto* ctl = dynamic_cast<UIControl*>(c); ctl && ctl->isActiveAndEnabled())
                return ctl;
        if (o->GetComponent<Canvas>())
            break;
    }
    return nullptr;
}

// Starts at the parent, so a canvas does not count as inside itself. A disabled canvas above
// counts too, so hiding the outer one does not turn the inner one into a root.
bool InsideCanvas(const GameObject& obj) {
    for (const GameObject* p = obj.parent(); p; p = p->parent())
        if (p->GetComponent<Canvas>())
            return true;
    return false;
}

int Depth(const GameObject* o) {
    int d = 0;
    for (; o->parent(); o = o->parent())
        ++d;
    return d;
}

// Depth-first scene order of two objects (few canvases are sorted, so no keys are kept).
bool BeforeInScene(const GameObject& a, const GameObject& b) {
    // Lifts the deeper object to the other's level, then climbs both until they are siblings,
    // whose order decides. Comparing an object with itself gives false, as std::sort requires.
    const GameObject* x = &a;
    const GameObject* y = &b;
    int dx = Depth(x), dy = Depth(y);
    for (; dx > dy; --dx)
        x = x->parent();
    for (; dy > dx; --dy)
        y = y->parent();
    if (x == y)
        return Depth(&a) < Depth(&b); // an ancestor comes first
    while (x->parent() != y->parent()) {
        x = x->parent();
        y = y->parent();
    }
    return x->SiblingIndex() < y->SiblingIndex();
}

// Flips from Y up to Y down: on a screen 600 high, a box 50 high whose bottom is at 100 gets its
// top at 600 - 100 - 50 = 450.
Rect TopDown(const UIBox& b, float screenHeight) {
    return Rect{b.min.x, screenHeight - b.min.y - b.size.y, b.size.x, b.size.y};
}

glm::vec4 Vec(const Color& c, float alphaScale = 1.0f) {
    return {c.r, c.g, c.b, glm::clamp(c.a * alphaScale, 0.0f, 1.0f)};
}

} // namespace

// Both the canvas drawer and the pointer callback capture `this`, so they must be withdrawn before
// the object goes.
UISystem::~UISystem() {
    Detach();
    if (InputSystem* input = InputSystem::Current())
        input->ClearPointerOnInterface(this);
}

// Once a size is given here, neither Screen nor the render target changes it any more.
void UISystem::SetScreenSize(int width, int height) {
    if (width > 0 && height > 0) {
        screen = {static_cast<float>(width), static_cast<float>(height)};
        screenSet = true;
    }
}

void UISystem::FollowScreen() {
    if (!screenSet && Screen::Width() > 0 && Screen::Height() > 0)
        screen = {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

// Detaching first keeps it to one drawer at a time. The lifetime token lets Detach tell whether
// the render system still exists.
void UISystem::AttachTo(RenderSystem& render) {
    Detach();
    attached = &render;
    attachedAlive = render.Lifetime();
    drawerId = render.AddCanvasDrawer([this](Canvas2D& target) {
        // Lay out for the canvas actually drawn into (the render target's size this frame).
        if (!screenSet && target.Width() > 0 && target.Height() > 0)
            screen = {static_cast<float>(target.Width()), static_cast<float>(target.Height())};
        // Objects may have changed since the frame began, so the list is rebuilt before drawing
        // from it. Until a first layout has named a world there is nothing to lay out.
        if (lastWorld)
            LayoutNow(*lastWorld);
        DrawInto(target);
    });
}

void UISystem::Detach() {
    // A render system that went first (a start-up that threw, members unwound in their order)
    // has taken its drawers with it.
    if (attached && !attachedAlive.expired())
        attached->RemoveCanvasDrawer(drawerId);
    // With the pointer cleared a second Detach does nothing, and OnRender draws by itself again.
    attached = nullptr;
    attachedAlive.reset();
}

// Adds a parent before its children, so children draw over it and are hit before it. An inactive
// object or a disabled nested canvas leaves out its whole subtree.
void UISystem::Collect(GameObject& obj, UIBox clip, bool clipped) {
    if (!obj.activeInHierarchy())
        return;
    if (Ref<Canvas> nested = obj.GetComponent<Canvas>(); nested && !nested->enabled())
        return;
    Ref<UIRect> rect = obj.GetComponent<UIRect>();
    if (rect)
        elements.push_back({&obj, rect.Get(), clip, clipped});
    // The list itself was stored with the clip it came with; the narrower one applies to what is
    // inside it. Nested lists intersect, so each element carries its complete clip.
    if (Ref<UIScrollList> list = obj.GetComponent<UIScrollList>(); list && list->clip && rect) {
        clip = clipped ? Intersect(clip, rect->screen) : rect->screen;
        clipped = true;
    }
    for (GameObject* child : obj.children())
        Collect(*child, clip, clipped);
}

void UISystem::Layout(World& world) {
    FollowScreen();
    LayoutNow(world);
}

void UISystem::LayoutNow(World& world) {
    // Kept for the drawer and the pointer callback, which are not handed a world.
    lastWorld = &world;
    canvases.clear();
    for (Canvas* c : LiveList<Canvas>::Items())
        if (&c->world() == &world && c->isActiveAndEnabled() && !InsideCanvas(c->gameObject()))
            canvases.push_back(c);
    // Only the outermost canvases lay out (one inside another is part of its parent's tree), by
    // sort order and then scene order.
    std::sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder)
            return a->sortOrder < b->sortOrder;
        return BeforeInScene(a->gameObject(), b->gameObject());
    });
    elements.clear();
    for (Canvas* c : canvases) {
        // Layout must come before Collect, which copies the screen rectangles of scroll lists as
        // clips.
        LayoutCanvas(c->gameObject(), *c, screen);
        Collect(c->gameObject(), {}, false);
    }
}

GameObject* UISystem::HitTest(glm::vec2 p) const {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        // A row scrolled out of its list is not drawn there, so it must not catch the pointer
        // either.
        if (it->clipped && !it->clip.Contains(p))
            continue;
        if (it->rect->screen.Contains(p) && CatchesPointers(*it->object))
            return it->object;
    }
    return nullptr;
}

// Null when the topmost catcher is a plain graphic with no control above it: such a cover blocks
// the controls beneath.
UIControl* UISystem::ControlAt(glm::vec2 p) const {
    return ControlOn(HitTest(p));
}

UIControl* UISystem::MouseControlAt(glm::vec2 p) const {
    UIControl* c = ControlAt(p);
    return c && c->interactable && c->TakesMouse() ? c : nullptr;
}

// Shows or hides each touch canvas as the input layer wants; a hidden one lets go of what
// fingers held on it, so a stick hidden mid-touch does not keep the player walking.
void UISystem::ShowTouchCanvases(World& world, bool shown) {
    for (TouchCanvas* t : LiveList<TouchCanvas>::Items()) {
        if (&t->world() != &world)
            continue;
        Ref<Canvas> c = t->GetComponent<Canvas>();
        t->shown = c && c->enabled();
        // Past this point the state really changes, so captures are released once, on the change
        // from shown to hidden.
        if (!c || c->enabled() == shown)
            continue;
        c->SetEnabled(shown);
        t->shown = shown;
        if (shown)
            continue;
        for (auto it = captures.begin(); it != captures.end();) {
            UIControl* control = it->second.control.Get();
            bool below = false;
            // Looks for the touch canvas among the control's ancestors. A capture whose control is
            // gone is kept here; DispatchPointers drops it.
            for (GameObject* o = control ? &control->gameObject() : nullptr; o && !below; o = o->parent())
                below = o == &t->gameObject();
            if (!below) {
                ++it;
                continue;
            }
            // The control is told before its capture is erased; erase returns the next entry, so
            // the loop goes on without an increment.
            control->LetGo();
            it = captures.erase(it);
        }
    }
}

void UISystem::OnFrameBegin(World& world) {
    if (InputSystem* input = InputSystem::Current()) {
        if (input->PointerOnInterfaceOwner() != this)
            input->SetPointerOnInterface(this, [this](glm::vec2 p) {
                // Asked at the input's frame begin, before this frame's layout: objects may have
                // gone since the last one, so lay out first (only on a click with the cursor free).
                if (lastWorld)
                    LayoutNow(*lastWorld);
                return MouseControlAt(p) != nullptr;
            });
        // Comes before the layout, so a touch canvas shown or hidden now counts in this frame's
        // hit tests.
        ShowTouchCanvases(world, input->TouchControlsShown());
    }
    // The order matters: pointers and navigation test against fresh rectangles, and the text field
    // is looked up last, so one focused by a press in this frame takes its keys at once.
    Layout(world);
    DispatchPointers();
    Navigate();
    if (UIInputField* f = FocusedInputField()) {
        if (f->isActiveAndEnabled())
            f->TakeKeys();
        else
            f->Focus(false);
    }
}

// Takes each pointer through press, drag and release. A tap that begins and ends within one frame
// gets down, up and click in a single pass, because the capture made by the press is seen by the
// release test below.
void UISystem::DispatchPointers() {
    InputSystem* input = InputSystem::Current();
    if (!input)
        return;
    const InputRecord& rec = input->Record();
    for (const Pointer& p : rec.pointers) {
        // A locked cursor belongs to the game's mouse look, not to the interface.
        const bool ignored = p.id == kMousePointerId && input->CursorLocked();
        auto found = captures.find(p.id);
        // A control that was destroyed or disabled while held gets neither an up nor a click.
        // Clearing `found` lets a new press by the same pointer start afresh.
        if (found != captures.end() &&
            (!found->second.control || !found->second.control->isActiveAndEnabled())) {
            if (found->second.control)
                found->second.control->held = false;
            captures.erase(found);
            found = captures.end();
        }
        if (p.pressed && !ignored && found == captures.end()) {
            // The mouse skips controls that don't take it, while a finger may press any control.
            UIControl* c = p.id == kMousePointerId ? MouseControlAt(p.position) : ControlAt(p.position);
            // A press anywhere else, empty space included, takes the focus from the text field.
            if (UIInputField* f = FocusedInputField(); f && f != c)
                f->Focus(false);
            if (c && c->interactable) {
                found = captures.emplace(p.id, Capture{Ref<UIControl>(c), p.position}).first;
                c->held = true;
                c->OnPointerDown({p.id, p.position, {0.0f, 0.0f}});
            }
        } else if (found != captures.end() && p.held && p.position != found->second.last) {
            // The step is measured from the last position reported to the control, not from the
            // press.
            found->second.control->OnPointerDrag({p.id, p.position, p.position - found->second.last});
            found->second.last = p.position;
        }
        // The second case ends a capture whose release was never reported: the pointer is neither
        // held nor pressed.
        if (found != captures.end() && (p.released || (!p.held && !p.pressed))) {
            // The reference is copied and the capture erased before the handlers run, so they find
            // the pointer already free. OnPointerUp may destroy the control, hence the test of `c`
            // before OnClick.
            Ref<UIControl> c = found->second.control;
            captures.erase(found);
            c->held = false;
            // Sliding off before letting go gives an up without a click; so does another element
            // that now covers the control.
            bool over = ControlAt(p.position) == c.Get();
            c->OnPointerUp({p.id, p.position, {0.0f, 0.0f}}, over);
            if (over && c && c->interactable)
                c->OnClick();
        }
    }
    if (rec.wheel != 0.0f && !rec.pointers.empty() && !input->CursorLocked())
        for (GameObject* o = HitTest(rec.pointers.front().position); o; o = o->parent()) {
            // Offers the wheel to the nearest control and, if OnScroll returns false, goes on from
            // that control's parent. A button inside a list can so leave the scrolling to the
            // list.
            UIControl* c = ControlOn(o);
            if (!c || c->OnScroll(rec.wheel))
                break;
            o = &c->gameObject();
        }
}

// A blinking bar after the text of the focused text field.
void UISystem::DrawCaret(Canvas2D& canvas, const GameObject& shown, const UIText& text,
                         const TextLayout& layout, const Rect& r) {
    // The bar is lit for the first half of every second of real time.
    UIInputField* f = FocusedInputField();
    if (!f || f->textObject.Get() != &shown || std::fmod(Time::RealTime(), 1.0) >= 0.5)
        return;
    // Used while the field is empty: the bar stands at the top left, as high as a line would be. A
    // font size of 20 gives 23, and a size of zero or less counts as 14.
    const float px = static_cast<float>(text.fontSize > 0 ? text.fontSize : 14) * 1.15f;
    float x = 0, top = 0, height = px;
    if (!layout.pieces.empty()) {
        const TextLayout::Piece& last = layout.pieces.back();
        x = last.topLeft.x + last.width;
        top = last.topLeft.y;
        height = last.size * 1.15f;
    }
    canvas.DrawRect({r.x + x + 1, r.y + top, std::max(1.0f, height * 0.08f), height}, Vec(text.DrawColour()));
}

// Draws on its own canvas when no render system does it; drawing in both places would show the
// interface twice.
void UISystem::OnRender(World& world) {
    if (attached)
        return; // drawn by the render system's canvas drawer
    Layout(world);
    canvas.Begin(static_cast<int>(screen.x), static_cast<int>(screen.y));
    DrawInto(canvas);
}

void UISystem::DrawInto(Canvas2D& canvas) {
    const float h = screen.y;
    bool pushed = false;
    const Element* clipOf = nullptr;
    for (const Element& e : elements) {
        // Neighbours with equal clips share one push. At most one clip is pushed at a time,
        // because Collect has already intersected the nested ones.
        bool sameClip = clipOf && clipOf->clipped == e.clipped && clipOf->clip.min == e.clip.min &&
                        clipOf->clip.size == e.clip.size;
        if (!sameClip) {
            if (pushed)
                canvas.PopClip();
            pushed = e.clipped;
            if (pushed)
                canvas.PushClip(TopDown(e.clip, h));
            clipOf = &e;
        }
        const UIBox& box = e.rect->screen;
        for (Component* c : e.object->components()) {
            if (!c->enabled())
                continue;
            if (auto* img = dynamic_cast<UIImage*>(c)) {
                // A fill or opacity that is not finite counts as full.
                float fill = std::isfinite(img->fillAmount) ? glm::clamp(img->fillAmount, 0.0f, 1.0f) : 1.0f;
                float opacity = std::isfinite(img->opacity) ? glm::clamp(img->opacity, 0.0f, 1.0f) : 1.0f;
                UIBox part = box;
                Rect uv{0, 0, 1, 1};
                const bool fromEnd = img->fillOrigin != 0;
                // The rectangle and its texture part shrink together, so the picture is cut, not
                // squeezed. At fill 0.25 from the end, a box 200 wide draws its last 50 pixels
                // with the texture from 0.75 to 1.
                if (img->fillMethod == FillMethod::Horizontal) {
                    part.size.x *= fill;
                    if (fromEnd)
                        part.min.x += box.size.x - part.size.x;
                    uv = {fromEnd ? 1 - fill : 0, 0, fill, 1};
                } else {
                    part.size.y *= fill;
                    if (fromEnd)
                        part.min.y += box.size.y - part.size.y;
                    // The box counts up from the bottom but the texture down from the top, so the
                    // origins swap: a quarter filled from the bottom takes the texture from 0.75
                    // to 1.
                    uv = {0, fromEnd ? 0 : 1 - fill, 1, fill};
                }
                if (fill > 0)
                    canvas.DrawImage(TopDown(part, h), img->LoadedTexture(), Vec(img->DrawColour(), opacity),
                                     uv);
            } else if (auto* text = dynamic_cast<UIText*>(c)) {
                // Laid out in screen pixels with the vertical scale; its absolute value is taken
                // because a mirrored rectangle has a negative one.
                const TextLayout& layout = text->Layout(box.size, std::fabs(e.rect->toScreen.scale.y));
                Rect r = TopDown(box, h);
                for (const TextLayout::Piece& piece : layout.pieces) {
                    const std::shared_ptr<Font>& font = piece.bold ? Font::DefaultBold() : Font::Default();
                    // Each piece keeps its own colour, while its alpha is multiplied by the
                    // text's, so fading the text fades all its pieces.
                    if (font)
                        canvas.DrawText(*font, piece.size, Vec(piece.colour, text->DrawColour().a),
                                        {r.x + piece.topLeft.x, r.y + piece.topLeft.y}, piece.text);
                }
                DrawCaret(canvas, *e.object, *text, layout, r);
            } else if (auto* panel = dynamic_cast<UIPanel*>(c)) {
                canvas.DrawRect(TopDown(box, h), Vec(panel->DrawColour()));
            }
        }
    }
    // Pops the last clip so pushes and pops balance and the focus frame is not cut off.
    if (pushed)
        canvas.PopClip();
    DrawFocus(canvas);
}

// ---- the runner's hooks ----

bool UIClick(World& world, std::string_view path) {
    // Goes by path and not by position, so it makes no hit test: a covered control can be clicked
    // too. The path may name a child of the control, since ControlOn climbs.
    GameObject* obj = world.FindByPath(path);
    if (!obj) {
        Log::Warning("click: no object at '" + std::string(path) + "'");
        return false;
    }
    if (!obj->activeInHierarchy()) {
        Log::Warning("click: '" + std::string(path) + "' is inactive");
        return false;
    }
    UIControl* c = ControlOn(obj);
    if (!c || !c->interactable) {
        Log::Warning("click: '" + std::string(path) + "' has no " + (c ? "interactable " : "") +
                     "button, text field or touch button");
        return false;
    }
    // Each known type is worked through its own action; other controls get a bare OnClick, without
    // pointer down or up.
    if (auto* b = dynamic_cast<UIButton*>(c))
        b->Click();
    else if (auto* f = dynamic_cast<UIInputField*>(c))
        f->Focus(true);
    else if (auto* t = dynamic_cast<TouchButton*>(c))
        t->Tap();
    else
        c->OnClick();
    return true;
}

// An object path is tried first, then a stick name from the input map. A path that leads to an
// object without a joystick fails at once and is not tried as a name.
bool UITouchStick(World& world, std::string_view pathOrStick, glm::vec2 value) {
    if (GameObject* obj = world.FindByPath(pathOrStick)) {
        Ref<TouchJoystick> j = obj->GetComponent<TouchJoystick>();
        if (!j) {
            Log::Warning("touch: '" + std::string(pathOrStick) + "' has no touch joystick");
            return false;
        }
        j->SetDeflection(value);
        if (InputSystem* input = InputSystem::Current())
            input->NoteTouchInput();
        return true;
    }
    InputSystem* input = InputSystem::Current();
    if (input && input->Map().TouchStickIndex(pathOrStick) >= 0) {
        // While the script is the input source the value goes to the script, whose answer is
        // returned; otherwise it is set on the input system directly.
        if (input->Source() == &input->Script())
            return input->Script().SetTouchStick(pathOrStick, value.x, value.y);
        input->SetTouchStick(input->Map().TouchStickIndex(pathOrStick), value);
        return true;
    }
    Log::Warning("touch: no object or touch stick '" + std::string(pathOrStick) + "'");
    return false;
}

} // namespace dz

#pragma once
// The interface's frame work: lays out every enabled canvas, sends pointer events (mouse and
// fingers) to the controls in draw order, feeds the focused text field, and draws everything into
// a Canvas2D that the renderer puts over the frame.
//
// Add it to the world after the input system, so pointers are read from this frame's record:
//   world.AddSystem(&input); world.AddSystem(&ui);
// It keeps working at time scale 0 (the pause menu).

#include "engine/core/World.h"
#include "engine/render/Canvas2D.h"
#include "engine/ui/UIControls.h"
#include "engine/ui/UIRect.h"

#include <glm/vec2.hpp>

#include <map>
#include <string_view>
#include <vector>

namespace dz {

class UIText;
struct TextLayout;

class RenderSystem;

class UISystem : public WorldSystem {
public:
    UISystem() = default;
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // The screen in pixels: dz::Screen's size (the window or offscreen target) unless set here.
    void SetScreenSize(int width, int height);
    glm::vec2 ScreenSize() const { return screen; }

    // Draws into the render system's canvas at its render point instead of an own canvas; the
    // interface then shows in every rendered frame and screenshot. A render system destroyed
    // first (while a failed start-up unwinds) is only forgotten, never touched.
    void AttachTo(RenderSystem& render);
    void Detach();
    // Draws the last layout into a canvas already begun for the screen.
    void DrawInto(Canvas2D& target);

    void OnFrameBegin(World& world) override;
    void OnRender(World& world) override;

    // Lays out every canvas now (also done at frame begin and before drawing).
    void Layout(World& world);
    // The topmost element under a point (pixels from the bottom-left) that catches pointers, or
    // null; and the control that would take a press there.
    GameObject* HitTest(glm::vec2 point) const;
    UIControl* ControlAt(glm::vec2 point) const;

    // Keys and pad: while a panel wants the pointer (InputSystem::CursorFreeRequested), the arrows,
    // WASD, the left stick and the pad's cross move a focus between the buttons and sliders that
    // can be clicked where they are (the nearest one in that direction; the first key shows the
    // focus, on the largest control when none had it), "Submit" (Enter, pad A)
    // clicks the focused button, left and right move a focused slider by a tenth, and "Cancel"
    // (Escape, pad B) clicks the shown button marked `cancel`. The focus shows as a frame once keys
    // or a pad moved it and hides again when a pointer is pressed or the mouse moves.
    UIControl* Focused() const { return focus.Get(); }
    bool FocusShown() const { return focusShown && focus; }
    void SetFocus(UIControl* control, bool shown = true);

    // This frame's drawing (screen pixels, top-left origin, as the renderer wants it).
    const Canvas2D& Drawing() const { return canvas; }
    // Elements in draw order after the last layout (for tests and the debug view).
    struct Element {
        GameObject* object;
        UIRect* rect;
        UIBox clip;   // screen pixels; pointers and drawing stay inside
        bool clipped; // false: the whole screen
    };
    const std::vector<Element>& DrawOrder() const { return elements; }

private:
    void Collect(GameObject& obj, UIBox clip, bool clipped);
    UIControl* MouseControlAt(glm::vec2 point) const;
    void ShowTouchCanvases(World& world, bool shown);
    void DispatchPointers();
    void DrawCaret(Canvas2D& canvas, const GameObject& shown, const UIText& text, const TextLayout& layout,
                   const Rect& r);

    void FollowScreen();
    void Navigate();
    bool Navigable(const UIControl& c) const;
    UIControl* FirstFocus() const;
    UIControl* Neighbour(const UIControl& from, glm::vec2 direction) const;
    void DrawFocus(Canvas2D& canvas) const;
    void LayoutNow(World& world);

    glm::vec2 screen{1280.0f, 720.0f};
    bool screenSet = false;
    RenderSystem* attached = nullptr;
    std::weak_ptr<const void> attachedAlive; // expires with `attached`
    int drawerId = 0;
    World* lastWorld = nullptr;
    std::vector<Element> elements;
    std::vector<Canvas*> canvases;
    struct Capture {
        Ref<UIControl> control;
        glm::vec2 last{0.0f};
    };
    std::map<int, Capture> captures; // by pointer id
    Ref<UIControl> focus;
    bool focusShown = false;
    bool navigating = false;     // a panel wanted the pointer last frame
    glm::ivec2 heldDirection{0}; // the direction held last frame (x right, y up)
    double nextRepeat = 0.0;     // unscaled time of the next repeated step while it is held
    Canvas2D canvas;
};

// What the scenario timeline's {"click": PATH} does: clicks the button (or focuses the text field,
// or taps the touch button) at that object path, as a pointer would. False, and logged, when
// there is no such object, it is inactive, or it cannot be clicked now.
bool UIClick(World& world, std::string_view path);
// {"touch": {"stick": PATH, "value": [x, y]}}: deflects the touch joystick at that path (or the
// input map's touch stick of that name) until changed.
bool UITouchStick(World& world, std::string_view pathOrStick, glm::vec2 value);

} // namespace dz

// Focus navigation by keys and pad: a panel of buttons and a slider worked by the arrows, the
// stick and the pad's cross, Submit and Cancel, what cannot take the focus, the repeat of a held
// direction, the focus hidden by a pointer, and the frame drawn round it.

#include "engine/input/Input.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UIControls.h"
#include "engine/ui/UIGraphics.h"
#include "tests/engine/ui/UITestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dz {
namespace {

using test::UIScene;

//            [Top]
//   [Left]  [Middle]  [Right]
//           [Below]          [Slider]
struct NavScene : UIScene {
    GameObject& canvas = MakeCanvas();
    GameObject& panel = MakeRect(canvas, "Panel", {0, 0}, {800, 600});
    UIButton& top = Button("Top", {0, 150});
    UIButton& left = Button("Left", {-250, 0});
    UIButton& middle = Button("Middle", {0, 0});
    UIButton& right = Button("Right", {250, 0});
    UIButton& below = Button("Below", {0, -150});
    UISlider& slider = *MakeRect(panel, "Slider", {250, -150}, {200, 24}).AddComponent<UISlider>();

    NavScene() {
        panel.AddComponent<CursorFreeWhileShown>(); // a menu: it wants the pointer
        slider.value = 0.5f;
    }
    UIButton& Button(const char* name, glm::vec2 pos) {
        GameObject& o = MakeRect(panel, name, pos, {120, 50});
        o.AddComponent<UIImage>();
        return *o.AddComponent<UIButton>();
    }
    // One frame with a key held, then one with it let go.
    void Tap(const char* key) {
        script.Hold(key);
        Frame();
        script.Release(key);
        Frame();
    }
    std::string Focused() const { return ui.Focused() ? ui.Focused()->gameObject().name : "none"; }
};

TEST_F(NavScene, ArrowsStickAndCrossMoveTheFocusToTheNearestControlThatWay) {
    Frame();
    EXPECT_EQ(Focused(), "none");
    Tap("Right"); // the first key shows a first focus: the largest control, the middle one among equals
    EXPECT_EQ(Focused(), "Middle");
    EXPECT_TRUE(ui.FocusShown());
    struct Step {
        const char* key;
        const char* focused;
    };
    const Step steps[] = {
        {"Right", "Right"},
        {"Right", "Right"}, // nothing further: stays
        {"Left", "Middle"},
        {"A", "Left"}, // WASD too
        {"D", "Middle"},
        {"Up", "Top"},
        {"Up", "Top"},
        {"Down", "Middle"},
        {"Down", "Below"},
        {"Right", "Slider"},     // below and right: the slider
        {"Pad DPadUp", "Right"}, // the pad's cross
        {"Pad DPadLeft", "Middle"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        Tap(s.key);
        EXPECT_EQ(Focused(), s.focused);
    }
    script.SetAxis("Horizontal", 0.8f); // the left stick past half way
    Frame();
    script.ClearAxis("Horizontal");
    Frame();
    EXPECT_EQ(Focused(), "Right");
    script.SetAxis("Horizontal", 0.3f); // inside the threshold: no step
    Frame();
    script.ClearAxis("Horizontal");
    Frame();
    EXPECT_EQ(Focused(), "Right");
}

TEST_F(NavScene, SubmitClicksTheFocusedButtonAndCancelTheShownCancelButton) {
    Frame();
    Tap("Return");
    EXPECT_EQ(middle.clickCount, 0) << "no focus shown yet: Enter presses nothing";
    Tap("Down");
    Tap("Return");
    EXPECT_EQ(middle.clickCount, 1);
    Tap("Pad A");
    EXPECT_EQ(middle.clickCount, 2);

    top.cancel = true;
    Tap("Escape");
    EXPECT_EQ(top.clickCount, 1);
    Tap("Pad B");
    EXPECT_EQ(top.clickCount, 2);
    top.interactable = false; // one that cannot be clicked now is not
    Tap("Escape");
    EXPECT_EQ(top.clickCount, 2);
    EXPECT_EQ(middle.clickCount, 2) << "cancel never presses the focused button";
}

TEST_F(NavScene, WhatCannotBeClickedWhereItIsNeverTakesTheFocus) {
    left.interactable = false;
    slider.interactable = false;
    top.gameObject().SetActive(false);
    // A cover over the right button catches the pointer there, so it catches the focus too.
    GameObject& cover = MakeRect(panel, "Cover", {250, 0}, {160, 80});
    cover.AddComponent<UIImage>();
    Frame();
    Tap("Left");
    EXPECT_EQ(Focused(), "Middle");
    for (const char* key : {"Left", "Up", "Right"}) {
        Tap(key);
        EXPECT_EQ(Focused(), "Middle") << key;
    }
    // The focused control going away leaves no focus; the next key picks again.
    middle.gameObject().SetActive(false);
    Frame();
    EXPECT_EQ(Focused(), "none");
    Tap("Down");
    EXPECT_EQ(Focused(), "Below");
}

// In play no panel asks for the pointer: keys move the player, not a focus. A direction still
// held when a panel comes up (walking into a death) is no step either.
TEST_F(NavScene, InPlayWithNoPanelAskingForThePointerKeysMoveNoFocus) {
    panel.SetActive(false);
    GameObject& play = MakeRect(canvas, "Play", {0, 0}, {800, 600});
    GameObject& fire = MakeRect(play, "Fire", {300, -200}, {80, 80});
    fire.AddComponent<UIImage>();
    UIButton& pause = *fire.AddComponent<UIButton>();
    Frame();
    Tap("Right");
    Tap("Return");
    EXPECT_EQ(Focused(), "none");
    EXPECT_EQ(pause.clickCount, 0);
    script.Hold("W");
    Frame();
    play.SetActive(false);
    panel.SetActive(true);
    Frames(3);
    EXPECT_FALSE(ui.FocusShown());
    script.Release("W");
    Frame();
    Tap("Return");
    EXPECT_EQ(middle.clickCount, 0);
}

TEST_F(NavScene, AFocusedSliderMovesByATenthLeftAndRight) {
    std::vector<float> changes;
    slider.changeHandlers.push_back([&changes](float v) { changes.push_back(v); });
    Frame();
    ui.SetFocus(&slider);
    Tap("Right");
    Tap("Right");
    Tap("Left");
    EXPECT_FLOAT_EQ(slider.value, 0.6f);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_FLOAT_EQ(changes[0], 0.6f);
    for (int i = 0; i < 8; ++i)
        Tap("Right");
    EXPECT_FLOAT_EQ(slider.value, 1.0f) << "clamped";
    Tap("Up");
    EXPECT_EQ(Focused(), "Right") << "up and down leave a slider";
}

// Held: one step at once, the next after 0.4 s, then one every 0.15 s (frames of 0.02 s here).
TEST_F(NavScene, AHeldDirectionRepeatsAfterAPause) {
    GameObject& column = MakeRect(canvas, "Column", {0, 0}, {800, 600});
    std::vector<UIButton*> rows;
    for (int i = 0; i < 8; ++i) {
        GameObject& o = MakeRect(column, "Row", {-350, 250 - 60.0f * i}, {60, 40});
        o.AddComponent<UIImage>();
        rows.push_back(o.AddComponent<UIButton>());
    }
    Frame();
    ui.SetFocus(rows[0]);
    auto row = [&] {
        for (size_t i = 0; i < rows.size(); ++i)
            if (ui.Focused() == rows[i])
                return static_cast<int>(i);
        return -1;
    };
    script.Hold("Down");
    Frame(); // the first step
    EXPECT_EQ(row(), 1);
    Frames(18); // 0.38 s on
    EXPECT_EQ(row(), 1);
    Frames(3); // 0.42 s: the first repeat
    EXPECT_EQ(row(), 2);
    Frames(8); // 0.15 s more
    EXPECT_EQ(row(), 3);
    script.Release("Down");
    Frames(30);
    EXPECT_EQ(row(), 3);
}

TEST_F(NavScene, APointerHidesTheFocusAndTheNextKeyShowsItWhereItWas) {
    auto focusPixels = [this] {
        const uint32_t frameColour = PackColour({1.0f, 0.96f, 0.75f, 1.0f});
        int n = 0;
        for (const CanvasVertex& v : ui.Drawing().Vertices())
            n += v.colour == frameColour;
        return n;
    };
    Frame();
    Tap("Right");
    Tap("Right");
    EXPECT_EQ(Focused(), "Right");
    EXPECT_GT(focusPixels(), 0) << "the frame is drawn";
    script.TouchDown(2, 100, 100); // a finger down on nothing
    Frame();
    script.TouchUp(2);
    Frame();
    EXPECT_FALSE(ui.FocusShown());
    EXPECT_EQ(focusPixels(), 0);
    Tap("Return");
    EXPECT_EQ(right.clickCount, 0) << "a hidden focus presses nothing";
    Tap("Left"); // shows it again, without moving
    EXPECT_EQ(Focused(), "Right");
    EXPECT_TRUE(ui.FocusShown());
    script.MoveMouse(5, 0);
    Frame();
    EXPECT_FALSE(ui.FocusShown()) << "the mouse moving hides it too";
}

} // namespace
} // namespace dz

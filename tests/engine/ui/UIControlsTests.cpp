#include "UITestScene.h"

#include "engine/core/Log.h"
#include "engine/core/Message.h"
#include "engine/input/Input.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UIControls.h"
#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIText.h"

namespace dz {
namespace {

using test::UIScene;

// Records the named messages it gets, as a menu manager would.
struct MenuReceiver : Component {
    std::vector<std::string> calls;
    std::vector<float> values;
    void PauseButton() { calls.push_back("PauseButton"); }
    void OnSoundChange(float v) {
        calls.push_back("OnSoundChange");
        values.push_back(v);
    }
    void Submit() { calls.push_back("Submit"); }
    void SpecficLevelBtn(int level) { calls.push_back("SpecficLevelBtn " + std::to_string(level)); }
    static void Reflect(TypeBuilder<MenuReceiver>& t) {
        t.Message("PauseButton", &MenuReceiver::PauseButton);
        t.Message("OnSoundChange", &MenuReceiver::OnSoundChange);
        t.Message("Submit", &MenuReceiver::Submit);
        t.Message("SpecficLevelBtn", &MenuReceiver::SpecficLevelBtn);
    }
};
DZ_REGISTER_COMPONENT(MenuReceiver)

struct ControlsScene : UIScene {
    GameObject& canvas = MakeCanvas();
    GameObject& manager = world.CreateObject("LevelManager");
    MenuReceiver* receiver = manager.AddComponent<MenuReceiver>();

    UIButton& MakeButton(const char* name, glm::vec2 pos) {
        GameObject& o = MakeRect(canvas, name, pos, {100, 40});
        o.AddComponent<UIImage>();
        auto* b = o.AddComponent<UIButton>();
        b->target = Ref<GameObject>(&manager);
        b->method = "PauseButton";
        MakeRect(o, "Text", {0, 0}, {100, 40}).AddComponent<UIText>()->text = "Pause";
        return *b;
    }
};

TEST_F(ControlsScene, ButtonClickSendsItsNamedMessage) {
    UIButton& b = MakeButton("Pause", {0, 0});
    Frame();
    Tap({400, 300}); // on the label: the press goes up to the button
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"PauseButton"});
    // A press that leaves the button before coming up is no click.
    script.TouchDown(2, 400, 300);
    Frame();
    EXPECT_TRUE(b.held);
    script.TouchDown(2, 700, 100);
    Frame();
    script.TouchUp(2);
    Frame();
    EXPECT_EQ(b.clickCount, 1);
    // The mouse clicks too, unless the cursor is locked for mouse look.
    script.SetMousePosition(410, 310);
    script.Press("Mouse0");
    Frame();
    Frame();
    EXPECT_EQ(b.clickCount, 2);
    Input::SetCursorLocked(true);
    script.Press("Mouse0");
    Frame();
    Frame();
    EXPECT_EQ(b.clickCount, 2);
    Input::SetCursorLocked(false);
    // Not interactable: no click, and the runner's click says why.
    b.interactable = false;
    Tap({400, 300});
    LogCapture log;
    EXPECT_FALSE(UIClick(world, "Canvas/Pause"));
    EXPECT_TRUE(log.Contains("Canvas/Pause"));
    EXPECT_EQ(b.clickCount, 2);
}

TEST_F(ControlsScene, RunnerClickByPath) {
    UIButton& b = MakeButton("Pause", {0, 0});
    int handled = 0;
    b.AddClickHandler([&] { ++handled; });
    Frame();
    EXPECT_TRUE(UIClick(world, "Canvas/Pause"));
    EXPECT_TRUE(UIClick(world, "Canvas/Pause/Text")) << "a label clicks its button";
    EXPECT_EQ(receiver->calls.size(), 2u);
    EXPECT_EQ(handled, 2);
    // A click by message, as the scenario timeline sends it.
    SendMessage(b.gameObject(), "OnClick");
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(receiver->calls.size(), 3u);
    LogCapture log;
    EXPECT_FALSE(UIClick(world, "Canvas/Nothing"));
    b.gameObject().SetActive(false);
    EXPECT_FALSE(UIClick(world, "Canvas/Pause"));
    EXPECT_TRUE(log.Contains("inactive"));
    // A clone's button has the bound message but not the run-time handlers.
    b.gameObject().SetActive(true);
    GameObject& copy = world.Instantiate(b.gameObject(), &canvas);
    copy.GetComponent<UIButton>()->Click();
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(receiver->calls.size(), 4u);
    // A bound number goes with the click.
    auto* level = copy.GetComponent<UIButton>().Get();
    level->method = "SpecficLevelBtn";
    level->argument = "3";
    level->Click();
    EXPECT_EQ(receiver->calls.back(), "SpecficLevelBtn 3");
    level->argument = "three";
    level->Click();
    EXPECT_TRUE(log.Contains("not a number"));
    EXPECT_EQ(receiver->calls.size(), 5u);
}

TEST_F(ControlsScene, SliderTakesItsValueFromThePointer) {
    GameObject& o = MakeRect(canvas, "SoundSlid", {0, 0}, {200, 20}); // x 300..500
    auto* s = o.AddComponent<UISlider>();
    s->target = Ref<GameObject>(&manager);
    s->method = "OnSoundChange";
    GameObject& fill = MakeRect(o, "Fill", {0, 0}, {0, 0});
    s->fillRect = Ref<GameObject>(&fill);
    Frame();
    script.TouchDown(1, 350, 300);
    Frame();
    EXPECT_NEAR(s->value, 0.25f, 1e-5f);
    script.TouchDown(1, 600, 300); // dragged past the end: clamped
    Frame();
    EXPECT_FLOAT_EQ(s->value, 1.0f);
    script.TouchUp(1);
    Frame();
    ASSERT_EQ(receiver->values.size(), 2u);
    EXPECT_FLOAT_EQ(receiver->values[1], 1.0f);
    s->maxValue = 10;
    s->wholeNumbers = true;
    s->SetValue(3.4f);
    EXPECT_FLOAT_EQ(s->value, 3.0f);
    s->SetValue(3.2f); // rounds to the same value: no notification
    EXPECT_EQ(receiver->values.size(), 3u);
    Frame();
    EXPECT_FLOAT_EQ(fill.GetComponent<UIRect>()->anchorMax.x, 0.3f) << "the fill follows the value";
}

TEST_F(ControlsScene, InputFieldTypesAndSubmits) {
    GameObject& o = MakeRect(canvas, "Command_Input", {0, 0}, {300, 30});
    o.AddComponent<UIImage>();
    auto* field = o.AddComponent<UIInputField>();
    field->target = Ref<GameObject>(&manager);
    field->method = "Submit";
    field->characterLimit = 8;
    GameObject& shown = MakeRect(o, "Text", {0, 0}, {300, 30});
    auto* label = shown.AddComponent<UIText>();
    std::string submitted;
    field->submitHandlers.push_back([&](const std::string& t) { submitted = t; });
    Frame();
    script.Type("ignored"); // not focused yet
    Frame();
    EXPECT_EQ(field->text, "");
    Tap({400, 300});
    ASSERT_TRUE(field->Focused());
    script.Type("god mod");
    Frame();
    script.Press("Backspace");
    Frame();
    script.Type("dé 12345"); // cut at 8 characters, é counts as one
    Frame();
    EXPECT_EQ(field->text, "god modé");
    EXPECT_EQ(label->text, "god modé");
    script.Press("Return");
    Frame();
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"Submit"});
    EXPECT_EQ(submitted, "god modé");
    Tap({50, 50}); // pressing elsewhere takes the focus away
    EXPECT_FALSE(field->Focused());
    EXPECT_TRUE(UIClick(world, "Canvas/Command_Input"));
    EXPECT_TRUE(field->Focused());
}

TEST_F(ControlsScene, TouchJoystickDeflectsTheMovementAxes) {
    GameObject& o = MakeRect(canvas, "JoystickButton", {-250, -150}, {200, 200}); // centre (150, 150)
    o.AddComponent<UIImage>();
    auto* stick = o.AddComponent<TouchJoystick>();
    GameObject& knob = MakeRect(o, "Knob", {0, 0}, {60, 60});
    stick->knob = Ref<GameObject>(&knob);
    Frame();
    script.TouchDown(4, 200, 150); // half way right (radius 100)
    Frame();
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), (0.5f - 0.1f) / 0.9f, 1e-4f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_NEAR(knob.GetComponent<UIRect>()->anchoredPosition.x, 50.0f, 1e-3f);
    script.TouchDown(4, 150, 400); // far up: held at full deflection
    Frame();
    Frame();
    EXPECT_NEAR(Input::GetAxis("Vertical"), 1.0f, 1e-4f);
    script.TouchUp(4);
    Frame();
    Frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    // The runner's touch step holds a deflection until changed; switching the control set off
    // lets go.
    EXPECT_TRUE(UITouchStick(world, "Canvas/JoystickButton", {0, -1}));
    Frames(3);
    EXPECT_NEAR(Input::GetAxis("Vertical"), -1.0f, 1e-4f);
    o.SetActive(false);
    Frame();
    Frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_TRUE(UITouchStick(world, "Joystick", {1, 0})) << "by the input map's stick name";
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 1.0f, 1e-4f);
    // The scripted source takes an object path too (the timeline's touch step).
    UITouchStick(world, "Joystick", {0, 0});
    o.SetActive(true);
    EXPECT_TRUE(script.SetTouchStick("Canvas/JoystickButton", -1.0f, 0.0f));
    Frames(2);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -1.0f, 1e-4f);
    EXPECT_NEAR(stick->Deflection().x, -1.0f, 1e-5f);
}

TEST_F(ControlsScene, TouchButtonsHoldTheirNamesAndKeys) {
    // The look area covers the right half; the buttons drawn after it sit on top of it.
    GameObject& look = MakeRect(canvas, "LookArea", {0, 0}, {400, 600});
    look.GetComponent<UIRect>()->anchoredPosition = {200, 0};
    auto* area = look.AddComponent<TouchJoystick>();
    area->stick = "Look";
    area->mode = TouchStickMode::Drag;
    GameObject& jump = MakeRect(canvas, "JumpButton", {300, -200}, {80, 80});
    jump.AddComponent<UIImage>();
    jump.AddComponent<TouchButton>();
    GameObject& fire = MakeRect(canvas, "FireButton", {300, -50}, {80, 80});
    fire.AddComponent<UIImage>();
    fire.AddComponent<TouchButton>();
    Frame();
    // Two fingers at once: jump held, and a look drag elsewhere.
    script.TouchDown(1, 700, 100);
    script.TouchDown(2, 500, 400);
    Frame();
    Frame();
    EXPECT_TRUE(Input::GetButton("Jump"));
    EXPECT_TRUE(Input::GetKey("Space")) << "the parachute opens from the jump button";
    script.TouchDown(2, 530, 400);
    Frame();
    Frame();
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 3.0f, 1e-4f) << "30 pixels of drag, like a flick of the mouse";
    script.TouchUp(1);
    script.TouchUp(2);
    Frame();
    Frame();
    EXPECT_FALSE(Input::GetButton("Jump"));
    // The runner's click taps a touch button for one frame.
    EXPECT_TRUE(UIClick(world, "Canvas/FireButton"));
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    EXPECT_FALSE(Input::GetMouseButton(0) && ui.ControlAt(Input::MousePosition()) != nullptr);
    Frame();
    EXPECT_FALSE(Input::GetButton("Fire1"));
}

// The touch controls as a whole: a canvas of their own that shows after touch input and hides
// after keys (letting go of a stick held at that moment), while each control's own switch (the
// missions' control sets) stays as it was.
TEST_F(ControlsScene, TheTouchCanvasShowsAfterTouchAndHidesAfterKeys) {
    GameObject& touch = MakeCanvas("TouchControls");
    auto* touchCanvas = touch.AddComponent<TouchCanvas>();
    GameObject& stickObject = MakeRect(touch, "JoystickButton", {-250, -150}, {200, 200});
    stickObject.AddComponent<UIImage>();
    stickObject.AddComponent<TouchJoystick>();
    GameObject& steering = MakeRect(touch, "SteeringButton", {250, -150}, {100, 100});
    steering.AddComponent<TouchButton>();
    steering.SetActive(false); // the on-foot set
    Frames(2);
    EXPECT_FALSE(touchCanvas->shown) << "hidden on a desktop until touch is used";
    EXPECT_EQ(ui.ControlAt({150, 150}), nullptr) << "a hidden control takes no press";
    script.TouchDown(1, 150, 150); // the first touch falls on the hidden stick's place
    Frames(2);
    EXPECT_TRUE(touchCanvas->shown);
    script.TouchDown(1, 150, 250); // the finger now on the shown stick, pushed up
    script.TouchUp(1);
    Frame();
    script.TouchDown(1, 150, 150);
    Frame();
    script.TouchDown(1, 150, 240);
    Frames(2);
    EXPECT_GT(Input::GetAxis("Vertical"), 0.5f);
    script.Press("W");
    Frames(2);
    EXPECT_FALSE(touchCanvas->shown);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f) << "the hidden stick let go";
    EXPECT_TRUE(stickObject.activeSelf());
    EXPECT_FALSE(steering.activeSelf()) << "the control set is the missions' to choose";
    script.TouchUp(1);
    Frame();
}

// With the touch controls forced on and the cursor free, the mouse works the buttons but never
// turns the view: not by its movement, and not through the look area, which leaves mouse look to
// the captured cursor.
TEST_F(ControlsScene, AMouseClickOnATouchControlNeverTurnsTheView) {
    input.SetTouchControlsMode(TouchControlsMode::On);
    GameObject& touch = MakeCanvas("TouchControls");
    touch.AddComponent<TouchCanvas>();
    GameObject& look = MakeRect(touch, "LookArea", {200, 0}, {400, 600});
    auto* area = look.AddComponent<TouchJoystick>();
    area->stick = "Look";
    area->mode = TouchStickMode::Drag;
    GameObject& fire = MakeRect(touch, "FireButton", {300, -200}, {80, 80});
    fire.AddComponent<UIImage>();
    fire.AddComponent<TouchButton>();
    Frame();
    // Press on the fire button and drag off it; then press on the look area and drag.
    for (glm::vec2 at : {glm::vec2(700, 100), glm::vec2(500, 400)}) {
        script.SetMousePosition(at.x, at.y);
        script.Hold("Mouse0");
        Frame();
        for (int i = 0; i < 4; ++i) {
            script.SetMousePosition(at.x + 30.0f * static_cast<float>(i + 1), at.y);
            script.MoveMouse(30, 0);
            Frame();
            EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f) << "at " << at.x;
        }
        script.Release("Mouse0");
        Frame();
    }
    EXPECT_FALSE(area->held) << "the look area never took the mouse";
    EXPECT_EQ(ui.ControlAt({500, 400}), area);
}

// The hook the mission's panels carry: a pause (or menu, failed, completed) panel frees the cursor
// while it is shown, and stops asking when it is hidden or destroyed; two panels ask separately.
TEST_F(ControlsScene, APanelFreesTheCursorWhileItShows) {
    input.SetCursorLocked(true);
    GameObject& pause = MakeRect(canvas, "PausePanel", {0, 0}, {400, 300});
    pause.SetActive(false);
    pause.AddComponent<CursorFreeWhileShown>();
    GameObject& failed = MakeRect(canvas, "FailedPanel", {0, 0}, {400, 300});
    failed.AddComponent<CursorFreeWhileShown>();
    failed.SetActive(false);
    Frame();
    EXPECT_TRUE(Input::CursorLocked());
    pause.SetActive(true);
    EXPECT_FALSE(Input::CursorLocked()) << "shown: the pointer is the panel's";
    failed.SetActive(true);
    pause.SetActive(false);
    EXPECT_FALSE(Input::CursorLocked()) << "the other panel still asks";
    world.Destroy(failed);
    Frame();
    EXPECT_FALSE(input.CursorFreeRequested()) << "a destroyed panel stops asking";
    EXPECT_TRUE(Input::CursorLocked());
}

} // namespace
} // namespace dz

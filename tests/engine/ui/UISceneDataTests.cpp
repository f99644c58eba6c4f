/*
 * Loads one HUD from scene JSON into a world driven by scripted input, then checks that the names
 * and numbers in the data take effect. A pointer tap must reach a component message named only by
 * string, a held touch must raise an input button, and markup must turn into sized, coloured text
 * pieces. A second test misspells the message name and expects the load to report it.
 */
#include "UITestScene.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UIControls.h"
#include "engine/ui/UIText.h"

namespace dz {
namespace {

using test::UIScene;

// Counts taps. The JSON finds the type and its handler by the strings registered here, so renaming
// either means changing kHud too.
struct PauseReceiver : Component {
    int pauses = 0;
    void PauseButton() { ++pauses; }
    static void Reflect(TypeBuilder<PauseReceiver>& t) {
        t.Message("PauseButton", &PauseReceiver::PauseButton);
    }
};
DZ_REGISTER_COMPONENT(PauseReceiver)

// A HUD as level data writes it: a scaled canvas, a corner pause button bound by name, a jump
// button and a text with markup.
const char* const kHud = R"({"objects": [
  {"name": "LevelManager", "components": [{"type": "PauseReceiver"}]},
  {"name": "HUD_Main", "components": [
     {"type": "Canvas", "fields": {"referenceResolution": [1152, 648], "matchWidthOrHeight": 1}},
     {"type": "UIRect"}],
   "children": [
     {"name": "Pause", "components": [
        {"type": "UIRect", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                                       "anchoredPosition": [-10, -10], "sizeDelta": [80, 40]}},
        {"type": "UIImage", "fields": {"color": [0.2, 0.2, 0.2, 0.8]}},
        {"type": "UIButton", "fields": {"target": "LevelManager", "method": "PauseButton"}}]},
     {"name": "JumpButton", "components": [
        {"type": "UIRect", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                                       "anchoredPosition": [-20, 20], "sizeDelta": [100, 100]}},
        {"type": "UIImage"},
        {"type": "TouchButton"}]},
     {"name": "Ammo", "components": [
        {"type": "UIRect", "fields": {"sizeDelta": [200, 40]}},
        {"type": "UIText", "fields": {"text": "<size=30><color=#FFF24D>30</color></size>/90",
                                       "alignment": "MiddleCenter", "fontSize": 20}}]}
   ]}
]})";

TEST_F(UIScene, AHandlerNoTypeReceivesIsNamedAtLoad) {
    SceneLoader::Install(world);
    std::string hud = kHud;
    // 13 is the length of PauseButton, 11 letters, plus its two quotes.
    hud.replace(hud.find("\"PauseButton\""), 13, "\"PauzeButton\"");
    LogCapture log;
    std::string error;
    // An unknown handler is logged but does not fail the load, so the result is still true.
    ASSERT_TRUE(SceneLoader::LoadSceneText(world, hud, "hud.json", error)) << error;
    EXPECT_TRUE(log.Contains("hud.json: object 'HUD_Main/Pause', component 'UIButton', field 'method': no "
                             "component type receives the message 'PauzeButton'"))
        << (log.Lines().empty() ? std::string("nothing logged") : log.Lines()[0].text);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(UIScene, HudFromSceneDataWorksByPointer) {
    SceneLoader::Install(world);
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText(world, kHud, "hud.json", error)) << error;
    // The canvas matches height only, giving 720 / 648 = 1.111; the width ratio 1280 / 1152 is the
    // same.
    ui.SetScreenSize(1280, 720); // scale 720 / 648
    Frame();
    const float s = 720.0f / 648.0f;
    // The pause button's centre: 10 + 40 units in from the right, 10 + 20 down from the top.
    Tap({1280 - 50 * s, 720 - 30 * s});
    EXPECT_EQ(world.FindByPath("LevelManager")->GetComponent<PauseReceiver>()->pauses, 1);
    // The jump button's centre is 20 + 50 = 70 units from the right and bottom edges, about (1202,
    // 78) in pixels. The touch stays down because the check below needs the button held.
    script.TouchDown(1, 1280 - 70 * s, 70 * s);
    Frame();
    Frame();
    EXPECT_TRUE(Input::GetButton("Jump"));
    auto text = world.FindByPath("HUD_Main/Ammo")->GetComponent<UIText>();
    // The markup splits the string in two: "30" at size 30, then "/90" at the base size 20. Piece
    // sizes come out scaled, so the first is about 33.3, and its green F2 is 242 of 255.
    const TextLayout& layout = text->Layout(text->GetComponent<UIRect>()->screen.size, s);
    ASSERT_EQ(layout.pieces.size(), 2u);
    EXPECT_FLOAT_EQ(layout.pieces[0].size, 30 * s);
    EXPECT_NEAR(layout.pieces[0].colour.g, 242 / 255.0f, 1e-5f);
}

} // namespace
} // namespace dz

// The clip player drives interface elements the way it drives bones: an element's anchored
// position, size, colour and opacity are keyed like a transform, blended by cross-fades, and the
// layout of the same frame's drawing places the element where the clip put it.

#include "tests/engine/ui/UITestScene.h"

#include "engine/anim/Animation.h"
#include "engine/core/Log.h"
#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIText.h"

#include <nlohmann/json.hpp>

namespace dz::test {
namespace {

using nlohmann::json;

// A slot highlight that slides 100 units right and 40 up, grows from 80 × 80 to 120 × 100, turns
// from white to yellow and fades in, over 0.4 s.
ClipPtr SlideClip() {
    return ClipFromJson(json{{"name", "slide"},
                             {"curves", json::array({
                                            {{"path", "Highlight"},
                                             {"property", "UIRect.anchoredPosition"},
                                             {"keys", json::array({{0, 0, 0}, {0.4, 100, 40}})}},
                                            {{"path", "Highlight"},
                                             {"property", "UIRect.sizeDelta"},
                                             {"keys", json::array({{0, 80, 80}, {0.4, 120, 100}})}},
                                            {{"path", "Highlight"},
                                             {"property", "UIImage.color"},
                                             {"keys", json::array({{0, 1, 1, 1, 1}, {0.4, 1, 1, 0, 1}})}},
                                            {{"path", "Highlight"},
                                             {"property", "UIImage.opacity"},
                                             {"keys", json::array({{0, 0}, {0.4, 1}})}},
                                        })}},
                        "slide.json");
}

ClipPtr TintClip(const char* name, float r, float b) {
    return ClipFromJson(
        json{{"name", name},
             {"wrapMode", "loop"},
             {"curves", json::array({{{"path", "Highlight/Label"},
                                      {"property", "UIText.color"},
                                      {"keys", json::array({{0, r, 0, b, 1}, {1, r, 0, b, 1}})}}})}},
        std::string(name) + ".json");
}

struct UIClips : UIScene {
    GameObject* canvas = nullptr;
    GameObject* slots = nullptr;
    GameObject* highlight = nullptr;
    UIRect* rect = nullptr;
    UIImage* image = nullptr;
    UIText* label = nullptr;
    Animation* anim = nullptr;

    UIClips() {
        canvas = &MakeCanvas();
        slots = &MakeRect(*canvas, "Slots", {0, 0}, {400, 200});
        highlight = &MakeRect(*slots, "Highlight", {0, 0}, {80, 80});
        rect = highlight->GetComponent<UIRect>().Get();
        image = highlight->AddComponent<UIImage>();
        GameObject& l = MakeRect(*highlight, "Label", {0, 0}, {80, 20});
        label = l.AddComponent<UIText>();
        anim = slots->AddComponent<Animation>();
        anim->playAutomatically = false;
    }
};

TEST_F(UIClips, PositionSizeColourAndOpacityFollowTheClipAndTheLayoutSeesThem) {
    anim->AddClip(SlideClip());
    ASSERT_TRUE(anim->Play("slide"));
    Frames(10); // 0.2 s: half way
    EXPECT_NEAR(rect->anchoredPosition.x, 50, 1e-3);
    EXPECT_NEAR(rect->anchoredPosition.y, 20, 1e-3);
    EXPECT_NEAR(rect->sizeDelta.x, 100, 1e-3);
    EXPECT_NEAR(rect->sizeDelta.y, 90, 1e-3);
    EXPECT_NEAR(image->color.b, 0.5f, 1e-4);
    EXPECT_EQ(image->color.r, 1.0f);
    EXPECT_EQ(image->color.a, 1.0f);
    EXPECT_NEAR(image->opacity, 0.5f, 1e-4);
    // Laid out on a screen the size of the canvas: the slots' centre is the screen's (400, 300),
    // so the highlight's box is centred 50 right and 20 up of it.
    ui.Layout(world);
    EXPECT_NEAR(rect->screen.Centre().x, 450, 1e-2);
    EXPECT_NEAR(rect->screen.Centre().y, 320, 1e-2);
    EXPECT_NEAR(rect->screen.size.x, 100, 1e-2);

    // A once clip ends on its last keys and then leaves the element alone, so game code may move
    // it again.
    Frames(15);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_NEAR(rect->anchoredPosition.x, 100, 1e-4);
    EXPECT_NEAR(rect->sizeDelta.y, 100, 1e-4);
    EXPECT_NEAR(image->color.b, 0.0f, 1e-5);
    EXPECT_NEAR(image->opacity, 1.0f, 1e-5);
    rect->anchoredPosition = {-30, 0};
    Frames(2);
    EXPECT_EQ(rect->anchoredPosition.x, -30);
}

TEST_F(UIClips, ACrossFadeBlendsTwoClipsColoursOnAChildElement) {
    anim->AddClip(TintClip("red", 1, 0));
    anim->AddClip(TintClip("blue", 0, 1));
    ASSERT_TRUE(anim->Play("red"));
    Frames(3);
    EXPECT_EQ(label->color.r, 1.0f);
    EXPECT_EQ(label->color.b, 0.0f);
    ASSERT_TRUE(anim->CrossFade("blue", 0.2f));
    Frames(5); // 0.1 of the 0.2 s fade
    EXPECT_NEAR(label->color.r, 0.5f, 1e-3);
    EXPECT_NEAR(label->color.b, 0.5f, 1e-3);
    EXPECT_EQ(label->color.a, 1.0f);
    Frames(10);
    EXPECT_NEAR(label->color.r, 0.0f, 1e-5);
    EXPECT_NEAR(label->color.b, 1.0f, 1e-5);
}

TEST_F(UIClips, AKeyWidthThatDoesNotFitTheFieldIsLoggedAndTheFieldLeftAlone) {
    LogCapture log;
    // Three numbers for a two-number position, a colour keyed with two, a text field, and a key
    // of another width than the first inside a curve.
    anim->AddClip(
        ClipFromJson(json{{"name", "bad"},
                          {"curves", json::array({
                                         {{"path", "Highlight"},
                                          {"property", "UIRect.anchoredPosition"},
                                          {"keys", json::array({{0, 5, 5, 5}, {1, 9, 9, 9}})}},
                                         {{"path", "Highlight"},
                                          {"property", "UIImage.color"},
                                          {"keys", json::array({{0, 0, 0}, {1, 0, 0}})}},
                                         {{"path", "Highlight/Label"},
                                          {"property", "UIText.text"},
                                          {"keys", json::array({{0, 1}, {1, 2}})}},
                                         {{"path", "Highlight"},
                                          {"property", "UIRect.sizeDelta"},
                                          {"keys", json::array({{0, 10, 10}, {0.5, 1}, {1, 30, 30}})}},
                                     })}},
                     "bad.json"));
    EXPECT_TRUE(log.Contains("bad.json: curves[3].keys key 1 is not [time, 2 finite numbers]; skipped"));
    ASSERT_TRUE(anim->Play("bad"));
    Frames(5);
    EXPECT_TRUE(log.Contains("animated field UIRect.anchoredPosition on 'Highlight' is not a writable "
                             "three-number (vector) field"));
    EXPECT_TRUE(log.Contains("animated field UIImage.color on 'Highlight' is not a writable two-number"));
    EXPECT_TRUE(log.Contains("animated field UIText.text on 'Label' is not a writable number field"));
    EXPECT_EQ(rect->anchoredPosition, glm::vec2(0, 0));
    EXPECT_EQ(image->color, Color{});
    EXPECT_EQ(label->text, "");
    EXPECT_NEAR(rect->sizeDelta.x, 10 + 20 * 0.1f, 1e-3) << "the keys that fit still drive the size";
}

} // namespace
} // namespace dz::test

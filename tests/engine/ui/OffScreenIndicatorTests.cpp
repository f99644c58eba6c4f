// The off-screen indicator: its list operations and where it pins each target's arrow, with a
// camera at the origin looking along +z on an 800 x 600 screen.

#include "engine/render/RenderComponents.h"
#include "engine/render/Screen.h"
#include "engine/ui/OffScreenIndicator.h"
#include "tests/engine/ui/UITestScene.h"

namespace dz::test {
namespace {

struct IndicatorScene : UIScene {
    OffScreenIndicator* indicator = nullptr;
    GameObject* arrow = nullptr;
    IndicatorScene() {
        Screen::SetSize(800, 600);
        GameObject& cam = world.CreateObject("MainCamera");
        cam.tag = "MainCamera";
        cam.AddComponent<Camera>()->fieldOfView = 60.0f;
        GameObject& canvas = MakeCanvas();
        GameObject& layer = MakeRect(canvas, "OffScreen", {0, 0}, {800, 600});
        arrow = &MakeRect(layer, "CarArrow", {0, 0}, {40, 20});
        indicator = layer.AddComponent<OffScreenIndicator>();
        indicator->arrows = {nullptr, arrow};
        indicator->edgeMargin = 20.0f;
        Frame();
    }
    GameObject& Target(const char* name, glm::vec3 at, int kind = -1) {
        GameObject& o = world.CreateObject(name);
        o.transform.SetPosition(at);
        if (kind >= 0)
            o.AddComponent<OffScreenTarget>()->kind = kind;
        return o;
    }
    // The clone drawn for the target (the indicator's own child, not the inactive original).
    GameObject* ArrowOf(const GameObject& target) const {
        for (const OffScreenIndicator::Target& t : indicator->Targets())
            if (t.target.Get() == &target)
                return t.arrow.Get();
        return nullptr;
    }
};

TEST_F(IndicatorScene, AddRemoveAndBuildKeepOneEntryPerTarget) {
    GameObject& car = Target("Car", {0, 0, 10});
    indicator->AddIndicator(car, 1);
    indicator->AddIndicator(car, 1); // already there: nothing added
    EXPECT_EQ(indicator->Count(), 1u);
    EXPECT_TRUE(indicator->Has(car.transform));
    indicator->RemoveIndicator(car.transform);
    EXPECT_EQ(indicator->Count(), 0u);
    indicator->RemoveIndicator(car.transform); // not there: nothing happens
    Target("A", {5, 0, 5}, 1);
    Target("B", {-5, 0, 5}, 0);
    indicator->AddIndicator(car, 1);
    indicator->BuildTargets(); // the marked objects replace the list
    EXPECT_EQ(indicator->Count(), 2u);
    EXPECT_FALSE(indicator->Has(car.transform));
    indicator->RemoveAll();
    EXPECT_EQ(indicator->Count(), 0u);
    Frame();
    EXPECT_FALSE(arrow->activeSelf()) << "the original arrow is never drawn";
}

TEST_F(IndicatorScene, ArrowsHideOnScreenAndPinToTheEdgeTowardTheTarget) {
    GameObject& ahead = Target("Ahead", {0, 0, 10});
    GameObject& right = Target("Right", {100, 0, 10});
    GameObject& behind = Target("Behind", {0, -1, -10});
    GameObject& lost = Target("Lost", {0, 0, 10});
    for (GameObject* t : {&ahead, &right, &behind})
        indicator->AddIndicator(*t, 1);
    indicator->AddIndicator(lost, 0); // kind 0 has no arrow: listed, never drawn
    Frame();
    ASSERT_NE(ArrowOf(ahead), nullptr);
    EXPECT_EQ(ArrowOf(lost), nullptr);
    EXPECT_FALSE(ArrowOf(ahead)->activeSelf());
    GameObject* r = ArrowOf(right);
    ASSERT_TRUE(r->activeSelf());
    const glm::vec2 rp = r->GetComponent<UIRect>()->anchoredPosition;
    EXPECT_NEAR(rp.x, 400.0f - 20.0f, 0.5f); // the right edge, less the margin
    EXPECT_NEAR(rp.y, 0.0f, 0.5f);
    // Straight behind (a little below the view): a point behind projects mirrored, so the arrow
    // sits in the middle of a horizontal edge.
    GameObject* b = ArrowOf(behind);
    ASSERT_TRUE(b->activeSelf());
    const glm::vec2 bp = b->GetComponent<UIRect>()->anchoredPosition;
    EXPECT_NEAR(bp.x, 0.0f, 0.5f);
    EXPECT_NEAR(std::fabs(bp.y), 300.0f - 20.0f, 0.5f);
    // A target gone or switched off hides its arrow.
    right.SetActive(false);
    Frame();
    EXPECT_FALSE(r->activeSelf());
}

} // namespace
} // namespace dz::test

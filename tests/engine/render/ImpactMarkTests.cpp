// Impact marks: drawn over the surface they lie on at any distance (depth offset), capped in
// number per world and group with the oldest removed first, and removed after their lifetime.
// Particle systems built from data (preset Custom).

#include "tests/engine/render/RenderTestUtil.h"

#include "engine/core/World.h"
#include "engine/render/EffectComponents.h"
#include "engine/render/ImpactMarks.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSystem.h"

#include <cmath>
#include <limits>

namespace dz::test {
namespace {

class MarkPixels : public RenderWorldTest {
protected:
    void SetUp() override {
        RenderWorldTest::SetUp();
        camera->farClipPlane = 1000;
    }
    MeshRenderer* Unlit(const std::string& name, PrimitiveType shape, const glm::vec3& at,
                        const glm::vec3& scale, const Color& colour) {
        GameObject& o = world.CreateObject(name);
        o.transform.SetPosition(at);
        o.transform.SetLocalScale(scale);
        auto* r = o.AddComponent<MeshRenderer>();
        r->SetPrimitive(shape);
        r->color = colour;
        r->unlit = true;
        return r;
    }
    // Pixels of the central 21 × 21 block that read green.
    int GreenInTheMiddle() {
        world.RunFrame(1.0 / 60.0);
        EXPECT_TRUE(renderer->ReadPixels(pixels));
        int green = 0;
        for (int y = kHeight / 2 - 10; y <= kHeight / 2 + 10; ++y)
            for (int x = kWidth / 2 - 10; x <= kWidth / 2 + 10; ++x)
                green += Near(At(x, y), {0, 1, 0, 1}, 0.1f) ? 1 : 0;
        return green;
    }
};

// Depth steps are coarse far away (about 0.005 units at 150 with a 0.3 near plane): a mark that
// rounding puts two steps behind the wall's face is lost without the offset and whole with it.
TEST_F(MarkPixels, AMarkOnAFarSurfaceShowsWhole) {
    Unlit("Wall", PrimitiveType::Box, {0, 0, 150.5f}, {120, 120, 1}, Color{1, 0, 0, 1});
    MeshRenderer* mark = Unlit("Mark", PrimitiveType::Quad, {0, 0, 150.01f}, {50, 50, 1}, Color{0, 1, 0, 1});
    mark->gameObject().AddComponent<ImpactMark>();
    EXPECT_EQ(GreenInTheMiddle(), 21 * 21);
    EXPECT_TRUE(mark->depthOffset) << "the mark switched its renderer's offset on";
    mark->depthOffset = false;
    EXPECT_EQ(GreenInTheMiddle(), 0) << "the same quad without the offset is hidden by the wall";
}

TEST_F(MarkPixels, TheOffsetNeverLiftsAMarkThroughSomethingInFrontOfIt) {
    Unlit("Wall", PrimitiveType::Box, {0, 0, 20.5f}, {20, 20, 1}, Color{1, 0, 0, 1});
    MeshRenderer* mark = Unlit("Mark", PrimitiveType::Quad, {0, 0, 20}, {6, 6, 1}, Color{0, 1, 0, 1});
    mark->depthOffset = true;
    Unlit("Cover", PrimitiveType::Box, {0, 0, 19.9f}, {10, 10, 0.02f}, Color{0, 0, 1, 1});
    EXPECT_EQ(GreenInTheMiddle(), 0) << "a board 0.1 in front still hides the mark";
}

struct MarkWorld : ::testing::Test {
    World world;
    ImpactMark* Mark(const std::string& name, int limit, const std::string& group = {}, float lifetime = 0) {
        GameObject& o = world.CreateObject(name);
        auto* m = o.AddComponent<ImpactMark>();
        m->limit = limit;
        m->group = group;
        m->lifetime = lifetime;
        world.RunFrame(0.1); // first activation
        return m;
    }
};

TEST_F(MarkWorld, TheOldestMarksGoFirstOnceTheCapIsReached) {
    std::vector<Ref<GameObject>> marks;
    for (int i = 0; i < 5; ++i)
        marks.push_back(&Mark("Mark" + std::to_string(i), 3)->gameObject());
    world.RunFrame(0.1);
    EXPECT_FALSE(marks[0]);
    EXPECT_FALSE(marks[1]);
    EXPECT_TRUE(marks[2] && marks[3] && marks[4]);
    EXPECT_EQ(ImpactMark::LiveCount(world), 3);
    // A mark removed by other means frees its place: the next one pushes out none.
    world.Destroy(*marks[3]);
    world.RunFrame(0.1);
    EXPECT_EQ(ImpactMark::LiveCount(world), 2);
    marks.push_back(&Mark("Mark5", 3)->gameObject());
    world.RunFrame(0.1);
    EXPECT_TRUE(marks[2] && marks[4] && marks[5]);
    EXPECT_EQ(ImpactMark::LiveCount(world), 3);
}

TEST_F(MarkWorld, GroupsHaveTheirOwnCapsAndALifetimeRemovesAMark) {
    Ref<GameObject> hole = &Mark("Hole", 2)->gameObject();
    for (int i = 0; i < 4; ++i)
        Mark("Shell" + std::to_string(i), 2, "shells", 0.35f);
    EXPECT_TRUE(hole) << "shells never push out bullet holes";
    EXPECT_EQ(ImpactMark::LiveCount(world, "shells"), 2);
    for (int i = 0; i < 5; ++i)
        world.RunFrame(0.1);
    EXPECT_EQ(ImpactMark::LiveCount(world, "shells"), 0) << "each went after its 0.35 s";
    EXPECT_EQ(ImpactMark::LiveCount(world), 1);
    Ref<GameObject> odd = &Mark("Odd", -5)->gameObject(); // a bad limit reads as 1
    world.RunFrame(0.1);
    EXPECT_FALSE(hole);
    EXPECT_TRUE(odd);
}

TEST(CustomParticles, SettingsComeFromTheFieldsAndBadNumbersFallBack) {
    World world;
    GameObject& o = world.CreateObject("Sparks");
    o.SetActive(false);
    auto* ps = o.AddComponent<ParticleSystem>();
    ps->preset = ParticlePreset::Custom;
    ps->looping = 0;
    ps->rate = 0;
    ps->burst = 12;
    ps->coneAngle = 300; // beyond every direction: clamped to 180
    ps->speedMin = 2;
    ps->speedMax = 1; // below the minimum: raised to it
    ps->gravity = {0, -9.8f, 0};
    ps->colorStart = Color{1, 0.8f, 0.3f, 1};
    ps->sizeStart = 0.05f;
    ps->sizeEnd = 0.01f;
    ps->lifetimeMin = std::numeric_limits<float>::quiet_NaN();
    ps->additive = true;
    o.SetActive(true);
    const ParticleSettings& s = ps->Emitter().Settings();
    EXPECT_FALSE(s.looping);
    EXPECT_EQ(s.burst, 12);
    EXPECT_EQ(s.coneAngle, 180.0f);
    EXPECT_EQ(s.speedMin, 2.0f);
    EXPECT_EQ(s.speedMax, 2.0f);
    EXPECT_EQ(s.gravity, glm::vec3(0, -9.8f, 0));
    EXPECT_EQ(s.colourStart, glm::vec4(1, 0.8f, 0.3f, 1));
    EXPECT_EQ(s.sizeStart, 0.05f);
    EXPECT_EQ(s.lifetimeMin, 1.0f) << "NaN reads as the plain default";
    EXPECT_TRUE(s.additive);
    // A burst of 12 the moment it plays, and none after (rate 0, once).
    ps->Simulate(0.01f);
    EXPECT_EQ(ps->particleCount(), 12);
    for (int i = 0; i < 10; ++i)
        ps->Simulate(0.05f);
    EXPECT_LE(ps->particleCount(), 12);
    for (const Particle& p : ps->Emitter().Live())
        EXPECT_LT(p.velocity.y, 2.0f * 1.0f) << "gravity pulls them down";
}

} // namespace
} // namespace dz::test

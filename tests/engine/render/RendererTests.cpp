#include "tests/engine/render/RenderTestUtil.h"

#include "engine/core/Log.h"

#include <glm/gtc/matrix_transform.hpp>

namespace dz::test {
namespace {

glm::mat4 Place(const glm::vec3& p, const glm::vec3& scale = glm::vec3(1.0f)) {
    return glm::scale(glm::translate(glm::mat4(1.0f), p), scale);
}

Material Unlit(const glm::vec4& colour) {
    Material m;
    m.colour = colour;
    m.unlit = true;
    return m;
}

// A grey ground, a 1 m box standing 0.5 m above it and a sun at 45°, seen from 8 m straight above.
struct SunlitBox {
    Material ground;
    Material box;
    CameraView cam;
    RenderList list;
    SunlitBox(const glm::vec3& sunDirection, Mesh* boxMesh) {
        ground.colour = {0.8f, 0.8f, 0.8f, 1};
        cam.position = {0, 8, 0};
        cam.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
        list.environment.ambient = glm::vec3(0.2f);
        list.environment.sun.direction = sunDirection;
        list.environment.sun.shadowStrength = 1.0f;
        list.meshes.push_back({Mesh::Primitive(PrimitiveType::Plane).get(), &ground, Place({0, 0, 0}), 0});
        list.meshes.push_back({boxMesh, &box, Place({0, 1, 0}), 0});
    }
    SunlitBox(const SunlitBox&) = delete; // the list points at the materials
};
// Lambert: the ground gets 0.8 × (0.2 ambient + cos 45° × 0.96) lit, 0.8 × 0.2 in shadow.
constexpr float kLitGround = 0.8f * (0.2f + 0.7071f * 0.96f);
constexpr float kShadowedGround = 0.8f * 0.2f;

using RenderPixels = OffscreenRenderTest;

TEST_F(RenderPixels, SkyFillsTheCornersAndSolidColourClears) {
    RenderList list;
    list.environment = FlatEnvironment({0.2f, 0.4f, 0.8f});
    CameraView cam;
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_TRUE(Near(At(0, 0), {0.2f, 0.4f, 0.8f, 1.0f}));
    EXPECT_TRUE(Near(At(kWidth - 1, kHeight - 1), {0.2f, 0.4f, 0.8f, 1.0f}));

    // The gradient: looking up sees the top colour, looking down the bottom one.
    list.environment.skyTop = {1, 0, 0};
    list.environment.skyBottom = {0, 1, 0};
    cam.rotation = glm::angleAxis(glm::radians(-89.0f), glm::vec3(1, 0, 0));
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {1, 0, 0, 1}, 0.05f));
    cam.rotation = glm::angleAxis(glm::radians(89.0f), glm::vec3(1, 0, 0));
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 1, 0, 1}, 0.05f));

    cam.clear = ClearFlags::SolidColour;
    cam.background = {0.5f, 0.25f, 0.0f, 1.0f};
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_TRUE(Near(At(3, 3), {0.5f, 0.25f, 0.0f, 1.0f}, 0.01f));
}

TEST_F(RenderPixels, ColouredBoxAtTheCentreEveryPrimitiveFacesOutward) {
    // Each primitive, unlit red in front of a blue sky: the centre pixel is red, so the mesh is
    // there and its front faces survive back-face culling; the corner stays sky.
    const Material red = Unlit({1, 0, 0, 1});
    for (PrimitiveType type : {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Capsule,
                               PrimitiveType::Cylinder, PrimitiveType::Cone}) {
        SCOPED_TRACE(PrimitiveTypeName(type));
        RenderList list;
        list.environment = FlatEnvironment({0, 0, 1});
        list.meshes.push_back({Mesh::Primitive(type).get(), &red, Place({0, 0, 4}), 0});
        CameraView cam;
        RenderFrame(list, std::span(&cam, 1));
        EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {1, 0, 0, 1}));
        EXPECT_TRUE(Near(At(0, 0), {0, 0, 1, 1}));
    }
    // The plane faces up: seen from above it shows, from below it is culled.
    RenderList list;
    list.environment = FlatEnvironment({0, 0, 1});
    list.meshes.push_back({Mesh::Primitive(PrimitiveType::Plane).get(), &red, Place({0, 0, 0}), 0});
    CameraView cam;
    cam.position = {0, 5, 0};
    cam.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {1, 0, 0, 1}));
    cam.position = {0, -5, 0};
    cam.rotation = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0));
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 0, 1, 1}));
}

TEST_F(RenderPixels, SkyGradientGlowAndSunDiscFollowTheSun) {
    // The sky's colour for a view direction: the gradient by height (square root from the
    // horizon), the sun's glow (cos^16) and its disc (within about 1.8°).
    RenderList list;
    const Environment& env = list.environment;
    list.environment.sun.colour = {0.5f, 0.25f, 0.125f};
    const glm::vec3 toSun = glm::normalize(glm::vec3(0.3f, 0.15f, 1.0f));
    list.environment.sun.direction = -toSun;
    const auto expected = [&](const glm::vec3& dir) {
        const float y = dir.y;
        const glm::vec3 gradient =
            glm::mix(env.skyHorizon, y >= 0 ? env.skyTop : env.skyBottom, std::sqrt(std::abs(y)));
        const float c = std::max(glm::dot(dir, toSun), 0.0f);
        const float disc = glm::smoothstep(0.9995f, 0.9998f, c);
        return glm::min(gradient + env.sun.colour * (disc * 2.0f + std::pow(c, 16.0f) * 0.12f), glm::vec3(1));
    };
    const auto turned = [&](float yawDegrees, float pitchDegrees) {
        const glm::quat q = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)) *
                            glm::angleAxis(glm::radians(pitchDegrees), glm::vec3(1, 0, 0));
        return q * toSun;
    };
    for (const float camYaw : {0.0f, 25.0f}) { // the sun at the centre, then off to the side
        SCOPED_TRACE(testing::Message() << "camera yaw " << camYaw);
        CameraView cam;
        cam.rotation = glm::angleAxis(glm::radians(camYaw), glm::vec3(0, 1, 0));
        RenderFrame(list, std::span(&cam, 1));
        const std::pair<float, float> offsets[] = {{0, 0}, {0.8f, 0}, {0, -1}, {3, 0},
                                                   {0, 5}, {-10, 0},  {8, -12}};
        for (const auto& [yaw, pitch] : offsets) {
            SCOPED_TRACE(testing::Message() << "from the sun by " << yaw << "°, " << pitch << "°");
            const glm::vec3 dir = turned(yaw, pitch);
            EXPECT_TRUE(Near(AtWorld(cam, cam.position + dir * 100.0f), glm::vec4(expected(dir), 1), 0.03f));
        }
    }
    // Down by the horizon and below it, far from the sun.
    CameraView cam;
    cam.rotation = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
    RenderFrame(list, std::span(&cam, 1));
    for (const float pitch : {-20.0f, -2.0f, 0.5f, 3.0f, 20.0f}) {
        SCOPED_TRACE(testing::Message() << "height " << pitch << "°");
        const glm::vec3 d =
            cam.rotation * (glm::angleAxis(glm::radians(-pitch), glm::vec3(1, 0, 0)) * glm::vec3(0, 0, 1));
        EXPECT_TRUE(Near(AtWorld(cam, d * 100.0f), glm::vec4(expected(d), 1), 0.03f));
    }
}

TEST_F(RenderPixels, WeaponLayerDrawsInFrontWithItsOwnDepthAndFieldOfView) {
    // A wall 0.4 m in front of the world camera would hide anything further, but the weapon camera
    // clears depth and draws only its layer, so its model at 0.6 m shows over the wall.
    const Material wall = Unlit({0, 0, 1, 1});
    const Material gun = Unlit({0, 1, 0, 1});
    RenderList list;
    list.environment = FlatEnvironment({0, 0, 0});
    list.meshes.push_back(
        {Mesh::Primitive(PrimitiveType::Box).get(), &wall, Place({0, 0, 0.9f}, {10, 10, 1}), 0});
    list.meshes.push_back(
        {Mesh::Primitive(PrimitiveType::Box).get(), &gun, Place({0, 0, 0.6f}, {0.1f, 0.1f, 0.1f}), 8});

    CameraView world;
    world.nearClip = 0.05f;
    world.cullingMask = ~(1u << 8);
    CameraView weapon = world;
    weapon.depth = 1;
    weapon.clear = ClearFlags::DepthOnly;
    weapon.cullingMask = 1u << 8;
    weapon.fieldOfView = 45;
    const CameraView cams[] = {weapon, world}; // out of order on purpose: depth decides
    RenderFrame(list, cams);
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(At(2, 2), {0, 0, 1, 1}));

    // Its own field of view: the model's size on screen follows the weapon camera's, not the world's.
    const auto greenWidth = [&] {
        int n = 0;
        for (int x = 0; x < kWidth; ++x) {
            n += At(x, kHeight / 2).g > 0.5f ? 1 : 0;
        }
        return n;
    };
    const int at45 = greenWidth();
    CameraView cams60[] = {world, weapon};
    cams60[1].fieldOfView = 60;
    RenderFrame(list, cams60);
    const int at60 = greenWidth();
    // Half-width on screen is proportional to 1 / tan(fov / 2): 0.577 / 0.414 = 1.39.
    EXPECT_NEAR(static_cast<float>(at45) / static_cast<float>(at60), 1.39f, 0.12f);

    // Without the weapon camera, the world camera alone never shows layer 8.
    RenderFrame(list, std::span(&world, 1));
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 0, 1, 1}));
}

TEST_F(RenderPixels, ViewportsAndClearNothingKeepEarlierPixels) {
    const Material red = Unlit({1, 0, 0, 1});
    RenderList list;
    list.environment = FlatEnvironment({0, 0, 1});
    CameraView sky;
    CameraView mini;
    mini.depth = 2;
    mini.clear = ClearFlags::SolidColour;
    mini.background = {1, 1, 0, 1};
    mini.viewport = {0.0f, 0.0f, 0.25f, 0.25f}; // bottom-left quarter
    CameraView overlay;
    overlay.depth = 3;
    overlay.clear = ClearFlags::Nothing;
    list.meshes.push_back(
        {Mesh::Primitive(PrimitiveType::Box).get(), &red, Place({0, 0, 4}, {0.2f, 0.2f, 0.2f}), 0});
    const CameraView cams[] = {sky, mini, overlay};
    RenderFrame(list, cams);
    EXPECT_TRUE(Near(At(2, kHeight - 3), {1, 1, 0, 1})); // mini-map rect, bottom left
    EXPECT_TRUE(Near(At(kWidth - 3, 2), {0, 0, 1, 1}));  // sky elsewhere
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {1, 0, 0, 1}));
}

TEST_F(RenderPixels, SunShadowFallsAwayFromTheLightBesideABox) {
    // The sun at 45° throws the box's shadow one metre along the sun's horizontal direction; the
    // opposite side stays lit.
    const glm::vec3 horizontal[] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
    for (const glm::vec3& h : horizontal) {
        SCOPED_TRACE(testing::Message() << "sun toward " << h.x << ", " << h.z);
        SunlitBox scene(h + glm::vec3(0, -1, 0), Mesh::Primitive(PrimitiveType::Box).get());
        renderer->Settings().shadows = true;
        RenderFrame(scene.list, std::span(&scene.cam, 1));
        const glm::vec4 shadowed = AtWorld(scene.cam, h * 1.0f);
        const glm::vec4 lit = AtWorld(scene.cam, h * -1.5f);
        EXPECT_NEAR(lit.r, kLitGround, 0.04f);
        EXPECT_NEAR(shadowed.r, kShadowedGround, 0.04f);

        renderer->Settings().shadows = false;
        RenderFrame(scene.list, std::span(&scene.cam, 1));
        EXPECT_TRUE(Near(AtWorld(scene.cam, h * 1.0f), lit));
    }

    // A shadows-only body: no camera shows it, its shadow stays.
    SunlitBox scene({1, -1, 0}, Mesh::Primitive(PrimitiveType::Box).get());
    scene.box.shadowsOnly = true;
    renderer->Settings().shadows = true;
    RenderFrame(scene.list, std::span(&scene.cam, 1));
    // Where the box would hide the ground (its top spans x −0.5..0.5 seen from above), the lit ground.
    EXPECT_NEAR(AtWorld(scene.cam, {-0.3f, 0, 0}).r, kLitGround, 0.04f);
    EXPECT_NEAR(AtWorld(scene.cam, {1, 0, 0}).r, kShadowedGround, 0.04f);
}

TEST_F(RenderPixels, CastersOutOfViewCastOnlyWhenTheirShadowCanReachIt) {
    // Seen from 8 m above, the ground shows x within about ±4.6 m. A 6 m pole at x = −8 is out of
    // view but the sun (toward +x at 45°) lays its shadow into it; a box at x = +8 throws its
    // shadow further away, so the map leaves it out.
    SunlitBox scene({1, -1, 0}, Mesh::Primitive(PrimitiveType::Box).get());
    scene.list.meshes[1].world = Place({-8, 3, 0}, {0.6f, 6, 0.6f});
    scene.list.meshes.push_back({Mesh::Primitive(PrimitiveType::Box).get(), &scene.box, Place({8, 1, 0}), 0});
    renderer->Settings().shadows = true;
    RenderFrame(scene.list, std::span(&scene.cam, 1));
    EXPECT_NEAR(AtWorld(scene.cam, {-3, 0, 0}).r, kShadowedGround, 0.04f);
    EXPECT_NEAR(AtWorld(scene.cam, {-3, 0, 1}).r, kLitGround, 0.04f);
    EXPECT_EQ(renderer->Stats().shadowCasters, 2); // the ground and the pole
}

TEST_F(RenderPixels, PastTheShadowMapTheGroundIsLit) {
    // A wall 2 m high runs from under the camera far into the distance, with the sun throwing its
    // shadow to its right. Near the camera the shadow is there; past the map (which reaches the
    // shadow distance of 40 m and a little more) nothing is shadowed, even though the wall runs
    // across the map's far edge.
    Material ground, wall;
    ground.colour = {0.8f, 0.8f, 0.8f, 1};
    RenderList list;
    list.environment.ambient = glm::vec3(0.2f);
    list.environment.sun.direction = {1, -1, 0};
    list.environment.sun.shadowStrength = 1.0f;
    list.meshes.push_back(
        {Mesh::Primitive(PrimitiveType::Plane).get(), &ground, Place({0, 0, 100}, glm::vec3(40, 1, 40)), 0});
    list.meshes.push_back(
        {Mesh::Primitive(PrimitiveType::Box).get(), &wall, Place({0, 1, 100}, {0.5f, 2, 200}), 0});
    CameraView cam;
    cam.position = {0, 6, -5};
    cam.rotation = glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0));
    cam.farClip = 300;
    renderer->Settings().shadows = true;
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_NEAR(AtWorld(cam, {1.2f, 0, 15}).r, kShadowedGround, 0.04f);
    EXPECT_NEAR(AtWorld(cam, {-1.2f, 0, 15}).r, kLitGround, 0.04f);
    EXPECT_NEAR(AtWorld(cam, {1.2f, 0, 120}).r, kLitGround, 0.04f);
}

TEST_F(RenderPixels, ShadowMapIsKeptUntilACasterTheSunOrTheViewChanges) {
    // The map is redrawn only when what it holds would differ; a kept map must still put the
    // shadow where the caster is now.
    auto boxMesh = Mesh::Box();
    SunlitBox scene({1, -1, 0}, boxMesh.get());
    RenderList& list = scene.list;
    CameraView& cam = scene.cam;
    Material& box = scene.box;
    renderer->Settings().shadows = true;
    const float lit = kLitGround, dark = kShadowedGround;
    const auto frame = [&] {
        RenderFrame(list, std::span(&cam, 1));
        return renderer->Stats().shadowMapRendered;
    };

    frame();
    EXPECT_FALSE(frame()) << "nothing changed: the map is kept";
    EXPECT_NEAR(AtWorld(cam, {1, 0, 0}).r, dark, 0.04f);

    // A caster moves 2 m along -x: its shadow goes with it.
    list.meshes[1].world = Place({-2, 1, 0});
    EXPECT_TRUE(frame());
    EXPECT_NEAR(AtWorld(cam, {1, 0, 0}).r, lit, 0.04f);
    EXPECT_NEAR(AtWorld(cam, {-1, 0, 0}).r, dark, 0.04f);
    EXPECT_FALSE(frame());

    // The sun turns to shine toward +z: the shadow falls on another side.
    list.environment.sun.direction = {0, -1, 1};
    EXPECT_TRUE(frame());
    EXPECT_NEAR(AtWorld(cam, {-2, 0, 1.6f}).r, dark, 0.04f);
    EXPECT_NEAR(AtWorld(cam, {-1, 0, 0}).r, lit, 0.04f);

    // A small step of the camera stays inside the map's margin; a long one moves the map.
    cam.position.x += 0.1f;
    EXPECT_FALSE(frame());
    EXPECT_NEAR(AtWorld(cam, {-2, 0, 1.6f}).r, dark, 0.04f);
    cam.position.x += 30.0f;
    EXPECT_TRUE(frame());
    cam.position.x -= 30.1f;
    EXPECT_TRUE(frame());
    EXPECT_NEAR(AtWorld(cam, {-2, 0, 1.85f}).r, dark, 0.04f);

    // The caster's mesh is rebuilt in place (half as tall): a new map, and its shadow shortens.
    for (Vertex& v : boxMesh->vertices) {
        v.position.y *= 0.5f;
    }
    boxMesh->Changed();
    EXPECT_TRUE(frame());
    EXPECT_NEAR(AtWorld(cam, {-2, 0, 1.9f}).r, lit, 0.04f);
    EXPECT_NEAR(AtWorld(cam, {-2, 0, 1.5f}).r, dark, 0.04f);

    // A caster that stops casting clears its shadow.
    box.castShadows = false;
    EXPECT_TRUE(frame());
    EXPECT_NEAR(AtWorld(cam, {-2, 0, 1.5f}).r, lit, 0.04f);
}

TEST_F(RenderPixels, StillCastersKeepTheirMapWhileMovingOnesAreDrawnOverACopyOfIt) {
    // The ground and a box stay still; a second box moves every frame. The still map must not be
    // redrawn for the moving box, and the frame's map must hold both shadows (the still one
    // copied, the moving one where the box is now).
    SunlitBox scene({1, -1, 0}, Mesh::Primitive(PrimitiveType::Box).get());
    RenderList& list = scene.list;
    CameraView& cam = scene.cam;
    list.meshes[0].still = list.meshes[1].still = true;
    list.meshes.push_back({Mesh::Primitive(PrimitiveType::Box).get(), &scene.box, Place({-3, 1, 0}), 0});
    MeshInstance& mover = list.meshes[2];
    renderer->Settings().shadows = true;
    const float lit = kLitGround, dark = kShadowedGround;

    RenderFrame(list, std::span(&cam, 1));
    EXPECT_TRUE(renderer->Stats().stillShadowsRendered);
    EXPECT_EQ(renderer->Stats().shadowCastersMoving, 1);
    EXPECT_NEAR(AtWorld(cam, {1, 0, 0}).r, dark, 0.04f);
    EXPECT_NEAR(AtWorld(cam, {-2, 0, 0}).r, dark, 0.04f);

    for (float z : {1.5f, -1.5f}) {
        SCOPED_TRACE(z);
        mover.world = Place({-3, 1, z});
        RenderFrame(list, std::span(&cam, 1));
        EXPECT_TRUE(renderer->Stats().shadowMapRendered);
        EXPECT_FALSE(renderer->Stats().stillShadowsRendered);
        EXPECT_NEAR(AtWorld(cam, {1, 0, 0}).r, dark, 0.04f) << "the still box's shadow is kept";
        EXPECT_NEAR(AtWorld(cam, {-2, 0, z}).r, dark, 0.04f) << "the moving box's shadow follows it";
        EXPECT_NEAR(AtWorld(cam, {-2, 0, -z}).r, lit, 0.04f) << "and leaves where it was";
    }
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_FALSE(renderer->Stats().shadowMapRendered) << "nothing changed";

    // The mover goes: the still map alone is the frame's map, and the mover's shadow is gone.
    list.meshes.pop_back();
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_FALSE(renderer->Stats().stillShadowsRendered);
    EXPECT_EQ(renderer->Stats().shadowCastersMoving, 0);
    EXPECT_NEAR(AtWorld(cam, {-2, 0, -1.5f}).r, lit, 0.04f);
    EXPECT_NEAR(AtWorld(cam, {1, 0, 0}).r, dark, 0.04f);

    // A still caster that changes redraws the still map.
    list.meshes[1].world = Place({0, 1, 2});
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_TRUE(renderer->Stats().stillShadowsRendered);
    EXPECT_NEAR(AtWorld(cam, {1, 0, 0}).r, lit, 0.04f);
    EXPECT_NEAR(AtWorld(cam, {1, 0, 2}).r, dark, 0.04f);
}

TEST_F(RenderPixels, PointLightFogAndTransparency) {
    Material ground;
    RenderList list;
    list.environment.ambient = glm::vec3(0.0f);
    list.environment.sun.enabled = false;
    list.meshes.push_back({Mesh::Primitive(PrimitiveType::Plane).get(), &ground, Place({0, 0, 0}), 0});
    list.pointLights.push_back({{2, 1, 0}, {1, 1, 1}, 1.0f, 3.0f});
    CameraView cam;
    cam.position = {0, 8, 0};
    cam.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_GT(AtWorld(cam, {2, 0, 0}).r, 0.3f);   // under the light
    EXPECT_LT(AtWorld(cam, {-2, 0, 0}).r, 0.01f); // out of its range: black
    list.pointLights[0].intensity = 0;            // switched off
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_LT(AtWorld(cam, {2, 0, 0}).r, 0.01f);

    // Linear fog from 5 to 10 m: at 8 m the object shows 40% of itself, 60% fog.
    RenderList fogged;
    fogged.environment = FlatEnvironment({0, 0, 0});
    fogged.environment.fog = FogMode::Linear;
    fogged.environment.fogStart = 5;
    fogged.environment.fogEnd = 10;
    fogged.environment.fogColour = {0, 1, 0};
    const Material red = Unlit({1, 0, 0, 1});
    fogged.meshes.push_back(
        {Mesh::Primitive(PrimitiveType::Quad).get(), &red, Place({0, 0, 8}, {20, 20, 1}), 0});
    CameraView ahead;
    RenderFrame(fogged, std::span(&ahead, 1));
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0.4f, 0.6f, 0, 1}, 0.04f));

    // Half-transparent red over a blue sky blends; changing the colour at run time takes effect.
    RenderList glass;
    glass.environment = FlatEnvironment({0, 0, 1});
    Material pane = Unlit({1, 0, 0, 0.5f});
    glass.meshes.push_back({Mesh::Primitive(PrimitiveType::Box).get(), &pane, Place({0, 0, 4}), 0});
    RenderFrame(glass, std::span(&ahead, 1));
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0.5f, 0, 0.5f, 1}, 0.03f));
    pane.colour = {0.3f, 0.8f, 0.3f, 0.5f};
    RenderFrame(glass, std::span(&ahead, 1));
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0.15f, 0.4f, 0.65f, 1}, 0.03f));
}

TEST_F(RenderPixels, TexturesTilingEmissionAndAdditiveBlend) {
    // A 2×1 texture (red | blue), nearest sampling, on a quad that fills the view.
    auto tex =
        Texture::FromPixels(2, 1, TextureFormat::Rgba8, {255, 0, 0, 255, 0, 0, 255, 255}, false, false);
    Material textured = Unlit({1, 1, 1, 1});
    textured.texture = tex;
    RenderList list;
    list.environment = FlatEnvironment({0, 0, 0});
    list.meshes.push_back(
        {Mesh::Primitive(PrimitiveType::Quad).get(), &textured, Place({0, 0, 1}, {1.2f, 1.2f, 1}), 0});
    CameraView cam;
    cam.fieldOfView = 60;
    cam.aspect = 1;
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_TRUE(Near(At(kWidth / 2 - 20, kHeight / 2), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(At(kWidth / 2 + 20, kHeight / 2), {0, 0, 1, 1}));
    textured.tiling = {2, 1}; // red | blue | red | blue
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_TRUE(Near(At(kWidth / 2 - 20, kHeight / 2), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(At(kWidth / 2 + 20, kHeight / 2), {1, 0, 0, 1}));

    // Emission shows on a black lit surface with no light at all.
    RenderList dark;
    dark.environment = FlatEnvironment({0, 0, 0});
    dark.environment.ambient = glm::vec3(0.0f);
    Material glow;
    glow.colour = {0, 0, 0, 1};
    glow.emission = {0, 0.5f, 0};
    dark.meshes.push_back({Mesh::Primitive(PrimitiveType::Box).get(), &glow, Place({0, 0, 4}), 0});
    RenderFrame(dark, std::span(&cam, 1));
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 0.5f, 0, 1}));

    // Additive: a muzzle flash adds its colour × alpha to what is behind it.
    Material flash = Unlit({1, 0.5f, 0, 0.5f});
    flash.blend = BlendMode::Additive;
    RenderList over;
    over.environment = FlatEnvironment({0, 0, 0.4f});
    over.meshes.push_back({Mesh::Primitive(PrimitiveType::Box).get(), &flash, Place({0, 0, 4}), 0});
    RenderFrame(over, std::span(&cam, 1));
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0.5f, 0.25f, 0.4f, 1}));
}

TEST_F(RenderPixels, InstancesThatShareMeshAndTextureDrawInOneCall) {
    Material a, b;
    a.colour = {1, 0, 0, 1};
    b.colour = {0, 1, 0, 1};
    RenderList list;
    for (int i = 0; i < 200; ++i) {
        list.meshes.push_back(
            {Mesh::Primitive(PrimitiveType::Box).get(), i % 2 ? &a : &b,
             Place({static_cast<float>(i % 20) - 10.0f, static_cast<float>(i / 20) - 5.0f, 30.0f},
                   glm::vec3(0.5f)),
             0});
    }
    list.meshes.push_back(
        {Mesh::Primitive(PrimitiveType::Sphere).get(), &a, Place({0, 0, -30}), 0}); // behind
    CameraView cam;
    renderer->Settings().shadows = false;
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_EQ(renderer->Stats().instances, 200);
    EXPECT_EQ(renderer->Stats().culled, 1);
    EXPECT_EQ(renderer->Stats().drawCalls, 2); // the sky and one instanced draw for both colours
    EXPECT_EQ(renderer->Stats().triangles, 200 * 12);
}

TEST_F(RenderPixels, ScreenshotRoundTripsThroughPng) {
    RenderList list;
    list.environment = FlatEnvironment({0.25f, 0.5f, 0.75f});
    CameraView cam;
    RenderFrame(list, std::span(&cam, 1));
    const std::string path = ::testing::TempDir() + "dz_render_shot.png";
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    auto loaded = Texture::Load(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width(), kWidth);
    EXPECT_EQ(loaded->Height(), kHeight);
    LogCapture capture;
    auto missing = Texture::Load("/nonexistent/texture.png");
    ASSERT_NE(missing, nullptr); // a visible magenta stand-in, not a crash
    EXPECT_EQ(missing->Width(), 2);
    EXPECT_TRUE(capture.Contains("/nonexistent/texture.png"));
}

} // namespace
} // namespace dz::test

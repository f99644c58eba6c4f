/*
 * Runs the rendering components in a real world and reads back what they draw. Most tests use the
 * world fixture: they add or change components, call Frame to advance the world and fetch the
 * pixels, then compare single pixels, mostly the centre one, which looks straight along +z from
 * the camera. Some look instead at the render system's list or at the renderer's upload and
 * program counts, where a picture would not show the difference. The last two tests need no
 * pixels: they parse composed models from JSON and set a mesh field by name through reflection.
 */
#include "tests/engine/render/RenderTestUtil.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/EffectComponents.h"
#include "engine/render/Model.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"

#include <nlohmann/json.hpp>

namespace dz::test {
namespace {

using RenderWorld = RenderWorldTest;

TEST_F(RenderWorld, RenderersFollowTheirObjectsAndTheirEnabledFlagAndColour) {
    MeshRenderer* box = AddBox("Box", {0, 0, 4}, Color{1, 0, 0, 1});
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {1, 0, 0, 1}));

    box->color = Color{0, 1, 0, 1}; // colour at run time
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 1, 0, 1}));

    box->SetEnabled(false); // the renderer's enabled flag hides it
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 0, 0, 1}));
    box->SetEnabled(true);
    box->gameObject().SetActive(false); // so does deactivating the object
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 0, 0, 1}));
    // Active again before the move, so that only the new position can explain the black pixel.
    box->gameObject().SetActive(true);
    box->gameObject().transform.SetPosition({0, 10, 4}); // moved out of view
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 0, 0, 1}));

    // A clone draws on its own, with the template's colour.
    box->gameObject().transform.SetPosition({0, 0, 4});
    // Cloned while the original is still enabled, so the copy starts enabled. Both sit at the same
    // place, and the original is switched off afterwards so that the green pixel can come only
    // from the copy.
    GameObject& copy = world.Instantiate(box->gameObject(), {0, 0, 4}, glm::quat(1, 0, 0, 0));
    box->SetEnabled(false);
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 1, 0, 1}));
    world.Destroy(copy);
    // The check waits for two frames after Destroy, so it does not demand that the copy is gone
    // from the very next picture.
    Frame();
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 0, 0, 1}));
}

// A renderer counts as still (its shadow may stay drawn) once it has kept its pose for a while,
// and as moving from the first frame it or a parent of it moves.
TEST_F(RenderWorld, RenderersAreStillOnceTheyKeepTheirPoseAndMovingAsSoonAsAParentMoves) {
    MeshRenderer* parent = AddBox("Parent", {0, 0, 4}, Color{1, 0, 0, 1});
    MeshRenderer* child = AddBox("Child", {0, 1, 4}, Color{0, 1, 0, 1});
    child->gameObject().SetParent(&parent->gameObject());
    // Finds a renderer's instance in the last frame's list by its world position, the fourth
    // column of the matrix. The comparison is exact, so the objects in these tests must stand at
    // different places; a renderer with no match fails the test.
    const auto still = [&](const MeshRenderer* r) {
        const glm::vec3 at = r->transform().position();
        for (const MeshInstance& m : system->List().meshes)
            if (glm::vec3(m.world[3]) == at)
                return m.still;
        ADD_FAILURE() << "no instance at the renderer's position";
        return false;
    };
    // The first kStillFrames frames report moving, and the one after them is the first to report
    // still.
    for (int i = 0; i < MeshRenderer::kStillFrames; ++i) {
        Frame();
        EXPECT_FALSE(still(parent)) << "frame " << i;
    }
    Frame();
    EXPECT_TRUE(still(parent));
    EXPECT_TRUE(still(child));

    child->transform().SetPosition({0.5f, 1, 4});
    Frame();
    EXPECT_TRUE(still(parent));
    EXPECT_FALSE(still(child));

    // The frame that saw the move does not count, so it takes kStillFrames + 1 more until the
    // child is surely still again.
    for (int i = 0; i < MeshRenderer::kStillFrames + 1; ++i)
        Frame();
    EXPECT_TRUE(still(child));
    // Only the parent is touched. The child must notice through its world pose, as its pose
    // relative to the parent stays the same.
    parent->transform().SetPosition({0, 0, 5});
    Frame();
    EXPECT_FALSE(still(parent));
    EXPECT_FALSE(still(child)) << "a parent that moves moves its children";
}

// What a scene draws is made ready while it loads: its first frame copies no mesh or texture to
// the GPU and links no program, and looks as it should; something added later is copied in its
// own first frame.
TEST_F(RenderWorld, ASceneMadeReadyAtItsLoadCopiesAndLinksNothingInItsFirstFrame) {
    // Builds a box with a mesh and a texture of its own, which nothing has drawn yet. Built-in
    // primitives would not do: the renderer is shared by the whole suite, so an earlier test could
    // already have copied them to the GPU. The magenta texel under a white colour shows whether
    // the texture was really used.
    const auto freshTexturedBox = [&](const std::string& name, const glm::vec3& at) {
        auto mesh = std::make_unique<MeshAsset>();
        mesh->name = name;
        ModelPart part;
        part.name = name;
        part.mesh = Mesh::Box();
        mesh->parts.push_back(std::move(part));
        auto texture = std::make_unique<TextureAsset>();
        texture->name = name + "-texture";
        texture->texture = Texture::FromPixels(1, 1, TextureFormat::Rgba8, {255, 0, 255, 255}, false, false);
        MeshRenderer* r = AddBox(name, at, Color{1, 1, 1, 1});
        // The registry takes ownership of the asset and hands back a pointer to it; the component
        // holds only a reference. This replaces the primitive that AddBox had set.
        r->mesh = AssetRef<MeshAsset>(static_cast<MeshAsset*>(AssetRegistry::Get().Add(std::move(mesh))));
        r->texture =
            AssetRef<TextureAsset>(static_cast<TextureAsset*>(AssetRegistry::Get().Add(std::move(texture))));
        return r;
    };
    freshTexturedBox("ReadyBox", {0, 0, 4});
    system->MakeReady(world);
    // Counted after MakeReady, so the copies made there are not held against the first frame.
    const unsigned uploads = gpu::Uploads();
    Frame();
    EXPECT_EQ(gpu::Uploads(), uploads);
    EXPECT_EQ(renderer->Stats().programsBuilt, 0);
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {1, 0, 1, 1}));

    freshTexturedBox("LateBox", {0, 0, 3});
    Frame();
    EXPECT_EQ(gpu::Uploads(), uploads + 2); // its mesh and its texture
}

TEST_F(RenderWorld, MainCameraIsTheFirstEnabledTaggedOneAndWeaponCameraDrawsOnTop) {
    EXPECT_EQ(Camera::Main(world), camera);
    camera->SetEnabled(false);
    // The only tagged camera is disabled, and no other one stands in for it.
    EXPECT_EQ(Camera::Main(world), nullptr);
    camera->SetEnabled(true);

    // The wall is one unit deep and spans z = 0.4..1.4, while the gun spans 0.55..0.65 and so lies
    // inside it. The gun can show only if the weapon camera ignores the depth the wall left
    // behind. Layer 8 marks the gun for that camera.
    AddBox("Wall", {0, 0, 0.9f}, Color{0, 0, 1, 1})->gameObject().transform.SetLocalScale({10, 10, 1});
    AddBox("Gun", {0, 0, 0.6f}, Color{0, 1, 0, 1}, 8)
        ->gameObject()
        .transform.SetLocalScale({0.1f, 0.1f, 0.1f});
    // The near plane has to lie in front of the wall's face at 0.4.
    camera->nearClipPlane = 0.05f;
    // The two masks are complements: the main camera draws every layer but 8 and the weapon camera
    // only layer 8, so nothing is drawn twice.
    camera->cullingMask = ~(1 << 8);
    GameObject& weaponObject = world.CreateObject("WeaponCamera", &camera->gameObject());
    auto* weapon = weaponObject.AddComponent<Camera>();
    weapon->depth = 1;
    // Keeps the main camera's colours and clears only the depth, which is why the corner pixel
    // still shows the blue wall around the gun.
    weapon->clearFlags = ClearFlags::DepthOnly;
    weapon->cullingMask = 1 << 8;
    weapon->nearClipPlane = 0.05f;
    weapon->fieldOfView = 45;
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(At(2, 2), {0, 0, 1, 1}));
    // Without the weapon camera nobody draws layer 8, so the centre shows the wall.
    weaponObject.SetActive(false);
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 0, 1, 1}));

    // World-to-screen and screen-to-ray through the component use the screen size.
    EXPECT_EQ(Screen::Width(), kWidth);
    // A point straight ahead lands in the middle of the screen, with its distance along the view,
    // 10, as z.
    const glm::vec3 s = camera->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(s.x, kWidth / 2.0f, 1e-3f);
    EXPECT_NEAR(s.y, kHeight / 2.0f, 1e-3f);
    EXPECT_NEAR(s.z, 10.0f, 1e-4f);
    const Ray r = camera->ViewportPointToRay({0.5f, 0.5f});
    EXPECT_NEAR(r.direction.z, 1.0f, 1e-5f);
    EXPECT_NEAR(camera->Aspect(), static_cast<float>(kWidth) / kHeight, 1e-5f);
}

TEST_F(RenderWorld, LightsParticlesAndLinesComeFromComponents) {
    GameObject& sun = world.CreateObject("Sun");
    auto* light = sun.AddComponent<Light>();
    light->type = LightType::Directional;
    sun.transform.SetForward({0, 0, 1}); // shines along the view: lights faces toward the camera
    MeshRenderer* box = AddBox("Lit", {0, 0, 4}, Color{1, 1, 1, 1});
    box->unlit = false;
    // With black ambient light the sun is the only thing that can brighten the box, so switching
    // it off must leave the face nearly black.
    world.FindByName("Environment")->GetComponent<RenderEnvironment>()->ambientColor = Color{0, 0, 0, 1};
    Frame();
    const float lit = At(kWidth / 2, kHeight / 2).r;
    light->SetEnabled(false);
    Frame();
    EXPECT_GT(lit, 0.8f);
    EXPECT_LT(At(kWidth / 2, kHeight / 2).r, 0.02f);
    box->SetEnabled(false);

    // A laser across the view, in the object's local space.
    GameObject& laserObject = world.CreateObject("Laser");
    laserObject.transform.SetPosition({0, 0, 3});
    auto* laser = laserObject.AddComponent<LineRenderer>();
    laser->useWorldSpace = false;
    // The points lie at local z = 0; the object's position puts the line at z = 3. Read as world
    // positions they would pass through the camera.
    laser->positions = {{-5, 0, 0}, {5, 0, 0}};
    laser->startWidth = laser->endWidth = 0.1f;
    laser->startColor = laser->endColor = Color{1, 0, 0, 1};
    Frame();
    EXPECT_GT(At(10, kHeight / 2).r, 0.9f);
    EXPECT_LT(At(10, 5).r, 0.05f);
    laserObject.SetActive(false);

    // An explosion in front of the camera that removes itself once it has faded.
    GameObject& boom = world.CreateObject("Boom");
    boom.transform.SetPosition({0, 0, 6});
    auto* ps = boom.AddComponent<ParticleSystem>();
    ps->preset = ParticlePreset::Explosion;
    ps->destroyWhenDone = true;
    // The preset was chosen after the component was added, so the fields are handed to the emitter
    // here, before Play starts it.
    ps->ApplySettings();
    ps->Play();
    Frame();
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_GT(At(kWidth / 2, kHeight / 2).r, 0.2f);
    // Runs for at most 120 / 30 = 4 seconds and ends as soon as the object is gone. The component
    // goes with its object, so ps must not be used after this loop.
    for (int i = 0; i < 120 && world.FindByName("Boom"); ++i) {
        world.RunFrame(1.0 / 30.0);
    }
    EXPECT_EQ(world.FindByName("Boom"), nullptr);
}

TEST(RenderModel, ComposedModelsParseAndBadPartsAreSkippedWithALog) {
    const auto json = nlohmann::json::parse(R"({"parts": [
        {"name": "body", "shape": "box", "position": [0, 1, 0], "scale": [1, 2, 1], "color": [0.5, 0.5, 0.5]},
        {"name": "barrel", "shape": "cylinder", "rotation": [90, 0, 0], "emission": [1, 0, 0], "blend": "additive"},
        {"name": "bad", "shape": "teapot"},
        {"name": "nan", "shape": "box", "position": [0, "x", 0]}
    ]})");
    // Has to exist before ParseModel runs, as it is read for the messages logged during parsing.
    LogCapture capture;
    MeshAsset model;
    std::string error;
    ASSERT_TRUE(ParseModel(json, "gun.json", model, error)) << error;
    // Two of the four entries are left out without failing the model. The log counts entries from
    // 0 in the JSON, so the teapot is part 2, while the parts that are kept close up.
    ASSERT_EQ(model.parts.size(), 2u);
    // Three colour components are enough; alpha is filled in as 1.
    EXPECT_EQ(model.parts[0].material.colour, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    // The fourth column of the local matrix holds the translation.
    EXPECT_EQ(model.parts[0].local[3], glm::vec4(0, 1, 0, 1));
    EXPECT_FALSE(model.parts[0].identity);
    EXPECT_EQ(model.parts[1].material.blend, BlendMode::Additive);
    // 90° about x turns the cylinder's axis (+y) onto +z.
    EXPECT_NEAR(glm::vec3(model.parts[1].local[1]).z, 1.0f, 1e-5f);
    EXPECT_TRUE(capture.Contains("gun.json part 2: unknown shape 'teapot'"));
    EXPECT_TRUE(capture.Contains("gun.json part 3"));

    MeshAsset empty;
    // A bad part is skipped, but a model with no parts at all is an error.
    EXPECT_FALSE(ParseModel(nlohmann::json::parse(R"({"parts": []})"), "none.json", empty, error));
    EXPECT_FALSE(LoadModelFile("/nonexistent/model.json", empty, error));
    EXPECT_NE(error.find("/nonexistent/model.json"), std::string::npos);
}

TEST(RenderModel, MeshFieldsTakePrimitiveNamesThroughReflection) {
    World world;
    GameObject& o = world.CreateObject("Thing");
    auto* r = o.AddComponent<MeshRenderer>();
    const TypeInfo* type = TypeRegistry::Get().Find("MeshRenderer");
    ASSERT_NE(type, nullptr);
    const FieldInfo* mesh = type->FindField("mesh");
    ASSERT_NE(mesh, nullptr);
    std::string error;
    // The setter works on an untyped target, so the component pointer goes through the type's own
    // target function first. A string names either a primitive or a model.
    ASSERT_TRUE(mesh->set(type->target(r), Value(std::string("capsule")), error)) << error;
    ASSERT_TRUE(r->mesh);
    EXPECT_EQ(r->mesh->parts.size(), 1u);
    EXPECT_EQ(r->mesh->parts[0].mesh, Mesh::Primitive(PrimitiveType::Capsule));
    // An unknown name is reported by returning false, not by storing an empty mesh with success.
    EXPECT_FALSE(mesh->set(type->target(r), Value(std::string("no-such-model")), error));
    for (const char* name : {"Camera", "Light", "ParticleSystem", "LineRenderer", "RenderEnvironment"}) {
        EXPECT_NE(TypeRegistry::Get().Find(name), nullptr) << name;
    }
}

} // namespace
} // namespace dz::test

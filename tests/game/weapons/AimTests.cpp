// The aiming half of ScriptWeapon: zoom of both cameras, the scope's delay and overlay, the slide
// into the sights, the three recoil kinds, the laser and the crosshair's bars.

#include "tests/game/weapons/WeaponWorld.h"

#include "engine/math/Rotation.h"
#include "engine/physics/Collider.h"
#include "engine/render/EffectComponents.h"
#include "engine/render/Screen.h"
#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIRect.h"
#include "game/flow/HUDManager.h"
#include "game/player/MouseLook.h"
#include "game/weapons/DynamicCrosshairNew.h"

namespace dz::test {
namespace {

struct AimWorld : WeaponWorld {
    Camera* mainCam = nullptr;
    Camera* weaponCam = nullptr;
    GameObject* kick = nullptr;

    void SetUp() override {
        WeaponWorld::SetUp();
        GameObject& m = world.CreateObject("MainCamera");
        mainCam = m.AddComponent<Camera>();
        mainCam->fieldOfView = 60;
        GameObject& w = world.CreateObject("WeaponCamera");
        weaponCam = w.AddComponent<Camera>();
        weaponCam->fieldOfView = 45;
        kick = &world.CreateObject("kickGO");
        gun->SetParent(kick);
        weapon->mainCamera = &m;
        weapon->weaponCamera = &w;
        weapon->kickGO = kick;
        weapon->aimDownSights = true;
        weapon->hipPosition = {0.2f, -0.2f, 0.4f};
        weapon->aimPosition = {0.0f, -0.1f, 0.3f};
        gun->transform.SetLocalPosition(weapon->hipPosition);
    }
};

// Simple: zooms from the moment Fire2 is held, at scopeFOV / zoomInSpeed degrees a second, and
// never below scopeFOV; letting go returns to 60 and 45 at 60 / and 45 / zoomOutSpeed.
TEST_F(AimWorld, ASimpleZoomStartsAtOnceAndStopsAtTheScopeFieldOfView) {
    weapon->Zoom = ZoomingGun::Simple;
    weapon->scopeFOV = 10;
    weapon->zoomInSpeed = 0.1f; // 100 degrees a second
    Draw();
    script.Hold("Fire2");
    // The zoom step reads `aiming` before the aiming step sets it, so the first frame only aims.
    Frame();
    EXPECT_TRUE(weapon->aiming);
    EXPECT_FLOAT_EQ(mainCam->fieldOfView, 60.0f);
    Frame();
    EXPECT_NEAR(mainCam->fieldOfView, 60.0f - 100.0f / 64.0f, 1e-4f);
    EXPECT_NEAR(weaponCam->fieldOfView, 45.0f - 100.0f / 64.0f, 1e-4f);
    Frames(40); // 0.64 s: both would be far below 10 without the floor
    EXPECT_FLOAT_EQ(mainCam->fieldOfView, 10.0f);
    EXPECT_FLOAT_EQ(weaponCam->fieldOfView, 10.0f) << "the weapon camera never goes below scopeFOV either";
    script.Release("Fire2");
    Frames(40);
    EXPECT_FLOAT_EQ(mainCam->fieldOfView, 60.0f);
    EXPECT_FLOAT_EQ(weaponCam->fieldOfView, 45.0f);
}

// Scope: the view model slides in over aimInSpeed, then hides, the overlay comes up and only
// then does the zoom start.
TEST_F(AimWorld, AScopeZoomStartsOnlyAfterTheSlideIn) {
    GameObject& hudObject = world.CreateObject("HUD");
    HUDManager* hud = hudObject.AddComponent<HUDManager>();
    GameObject& scopeRoot = world.CreateObject("ScopeRoot", &hudObject);
    hud->ScopeRoot = scopeRoot.AddComponent<UIRect>();
    GameObject& picture = world.CreateObject("ScopeImage", &scopeRoot);
    picture.AddComponent<UIRect>();
    UIImage* image = picture.AddComponent<UIImage>();
    scopeRoot.SetActive(false);
    GameObject& model = world.CreateObject("Model", gun);
    MeshRenderer* body = model.AddComponent<MeshRenderer>();
    weapon->Zoom = ZoomingGun::Scope;
    weapon->scopeTexture = "textures/scope.png";
    weapon->aimInSpeed = 0.25f; // 16 frames
    Draw();
    script.Hold("Fire2");
    Frames(15);
    EXPECT_TRUE(weapon->aiming);
    EXPECT_FLOAT_EQ(mainCam->fieldOfView, 60.0f) << "no zoom during the slide";
    EXPECT_FALSE(scopeRoot.activeSelf());
    EXPECT_TRUE(body->enabled());
    Frames(2);
    EXPECT_EQ(gun->transform.localPosition(), weapon->aimPosition) << "the slide ends at the sights";
    EXPECT_FALSE(body->enabled()) << "the view model hides behind the scope";
    EXPECT_TRUE(weapon->ScopeShown());
    Frames(1);
    EXPECT_TRUE(scopeRoot.activeSelf()) << "the overlay is up";
    EXPECT_EQ(image->texture, "textures/scope.png");
    EXPECT_LT(mainCam->fieldOfView, 60.0f) << "and the zoom runs";
    script.Release("Fire2");
    Frames(2);
    EXPECT_TRUE(body->enabled());
    EXPECT_FALSE(scopeRoot.activeSelf());
}

TEST_F(AimWorld, AScopeWithoutAPictureStillHidesAndZoomsButShowsNoOverlay) {
    GameObject& hudObject = world.CreateObject("HUD");
    HUDManager* hud = hudObject.AddComponent<HUDManager>();
    GameObject& scopeRoot = world.CreateObject("ScopeRoot", &hudObject);
    hud->ScopeRoot = scopeRoot.AddComponent<UIRect>();
    scopeRoot.SetActive(false);
    GameObject& model = world.CreateObject("Model", gun);
    MeshRenderer* body = model.AddComponent<MeshRenderer>();
    weapon->Zoom = ZoomingGun::Scope;
    Draw();
    script.Hold("Fire2");
    Frames(20);
    EXPECT_FALSE(body->enabled());
    EXPECT_LT(mainCam->fieldOfView, 60.0f);
    EXPECT_FALSE(scopeRoot.activeSelf());
}

// The slide takes aimInSpeed at a constant speed, then aimOutSpeed back to the hip.
TEST_F(AimWorld, TheViewModelSlidesBetweenHipAndSights) {
    weapon->aimInSpeed = 0.125f; // 8 frames
    weapon->aimOutSpeed = 0.25f; // 16 frames
    Draw();
    script.Hold("Fire2");
    Frames(4);
    const glm::vec3 half = (weapon->hipPosition + weapon->aimPosition) * 0.5f;
    EXPECT_NEAR(glm::distance(gun->transform.localPosition(), half), 0.0f, 1e-5f)
        << "halfway after half the time";
    Frames(5);
    EXPECT_EQ(gun->transform.localPosition(), weapon->aimPosition);
    script.Release("Fire2");
    Frames(8);
    EXPECT_NEAR(glm::distance(gun->transform.localPosition(), half), 0.0f, 1e-5f);
    Frames(9);
    EXPECT_EQ(gun->transform.localPosition(), weapon->hipPosition);
}

TEST_F(AimWorld, SemiRecoilTiltsTheKickPointUpAndItReturnsToRest) {
    weapon->typeOfKickBack = KickBackTypeGun::KB_Semi;
    weapon->kickAmount = 3;
    weapon->kickOffset = 0;
    weapon->returnSpeed = 2;
    Draw();
    script.Press("Fire1");
    Frame();
    // Tilted 3° up (negative x) at once, then the frame's return took 2/64 of it.
    const glm::vec3 e = QuatToEuler(kick->transform.localRotation());
    const float up = e.x > 180 ? 360 - e.x : -e.x;
    EXPECT_NEAR(up, 3.0f * (1.0f - 2.0f / 64.0f), 0.02f);
    Frames(200);
    EXPECT_LT(AngleBetween(kick->transform.localRotation(), glm::quat(1, 0, 0, 0)), 0.05f);
}

TEST_F(AimWorld, AdwRecoilTiltsOverItsTime) {
    weapon->typeOfKickBack = KickBackTypeGun::KB_ADW;
    weapon->kbamount = 10;
    weapon->minOffset = weapon->maxoffset = 0;
    weapon->kbtime = 0.125f; // 8 frames
    weapon->returnSpeed = 0;
    Draw();
    script.Press("Fire1");
    Frames(4);
    const float partway = AngleBetween(kick->transform.localRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_GT(partway, 3.0f);
    EXPECT_LT(partway, 7.0f);
    Frames(8);
    EXPECT_NEAR(AngleBetween(kick->transform.localRotation(), glm::quat(1, 0, 0, 0)), 10.0f, 0.05f);
}

TEST_F(AimWorld, AutoRecoilKicksTheLookComponents) {
    MouseLookNew* pitchMain = weapon->mainCamera->AddComponent<MouseLookNew>();
    MouseLookNew* pitchWeapon = weapon->weaponCamera->AddComponent<MouseLookNew>();
    weapon->typeOfKickBack = KickBackTypeGun::KB_Auto;
    weapon->kickBackAmountY = 0.5f;
    weapon->kickBackAmountX = 0.5f;
    GameObject& root = gun->root();
    MouseLookNew* yaw = root.AddComponent<MouseLookNew>();
    Draw();
    script.Press("Fire1");
    Frame();
    EXPECT_GT(pitchMain->kickTime, 0.0f);
    EXPECT_LE(pitchMain->kickTime, 0.1f);
    EXPECT_EQ(pitchMain->offsetY, pitchWeapon->offsetY) << "both pitch copies get the same kick";
    EXPECT_GE(pitchMain->offsetY, 0.0f);
    EXPECT_LE(pitchMain->offsetY, 0.5f);
    EXPECT_LE(std::abs(yaw->offsetX), 0.5f);
    EXPECT_GT(yaw->kickTime, 0.0f);
}

// The laser casts 50 units against everything but layer 8 and draws to the hit, or 1000 long.
TEST_F(AimWorld, TheLaserIgnoresTheWeaponLayerAndReaches50Units) {
    GameObject& laser = world.CreateObject("Laser");
    LineRenderer* line = laser.AddComponent<LineRenderer>();
    GameObject& dot = world.CreateObject("Dot");
    weapon->laserEnabled = true;
    weapon->laserGO = &laser;
    weapon->laserHitPoint = &dot;
    GameObject& viewModelWall = world.CreateObject("ViewModelWall");
    viewModelWall.SetLayer(ScriptWeapon::kWeaponLayer);
    viewModelWall.transform.SetPosition({0, 0, 2});
    viewModelWall.transform.SetLocalScale({4, 4, 0.1f});
    viewModelWall.AddComponent<BoxCollider>();
    GameObject& wall = world.CreateObject("Wall");
    wall.transform.SetPosition({0, 0, 20.05f});
    wall.transform.SetLocalScale({4, 4, 0.1f});
    wall.AddComponent<BoxCollider>();
    Draw();
    Frame();
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_NEAR(line->positions[1].z, 20.0f, 1e-3f) << "through the view model's layer to the wall";
    EXPECT_FLOAT_EQ(line->positions[0].z, 0.6f);
    EXPECT_NEAR(dot.transform.position().z, 19.9f, 1e-3f);
    wall.transform.SetPosition({0, 0, 60});
    Frames(2);
    EXPECT_FLOAT_EQ(line->positions[1].z, 1000.0f) << "beyond 50 units nothing is hit";
    EXPECT_NEAR(dot.transform.position().z, 100.0f, 1e-3f);
}

// With a screen 600 pixels high and a crosshair spread of 10 the bars sit 10 × 590 / 600 − 0.4
// ≈ 9.433 units from the centre.
TEST_F(AimWorld, TheCrosshairBarsSitBySpreadAndScreenHeight) {
    Screen::SetSize(800, 600);
    GameObject& hudObject = world.CreateObject("HUD");
    HUDManager* hud = hudObject.AddComponent<HUDManager>();
    GameObject& root = world.CreateObject("RootCross", &hudObject);
    hud->RootCross = root.AddComponent<UIRect>();
    Ref<UIRect>* bars[] = {&hud->CrossUp, &hud->CrossDown, &hud->CrossLeft, &hud->CrossRight};
    const char* names[] = {"CrossUp", "CrossDown", "CrossLeft", "CrossRight"};
    for (int i = 0; i < 4; ++i) {
        GameObject& bar = world.CreateObject(names[i], &root);
        *bars[i] = bar.AddComponent<UIRect>();
        bar.AddComponent<UIImage>();
    }
    DynamicCrosshairNew* cross = hudObject.AddComponent<DynamicCrosshairNew>();
    cross->Color = Color{1, 0, 0, 1};
    cross->SizeRoot = 1.5f;
    Frame();
    cross->spread = 10;
    Frame();
    const float d = 10.0f * 590.0f / 600.0f - 0.4f;
    EXPECT_NEAR(DynamicCrosshairNew::BarOffset(10, 600, 0.4f), 9.4333f, 1e-3f);
    EXPECT_NEAR(hud->CrossUp->LocalPosition().y, d, 1e-4f);
    EXPECT_NEAR(hud->CrossDown->LocalPosition().y, -d, 1e-4f);
    EXPECT_NEAR(hud->CrossRight->LocalPosition().x, d, 1e-4f);
    EXPECT_NEAR(hud->CrossLeft->LocalPosition().x, -d, 1e-4f);
    EXPECT_EQ(hud->CrossUp->GetComponent<UIImage>()->color.r, 1.0f);
    EXPECT_EQ(root.transform.localScale(), glm::vec3(1.5f));
    cross->showCrosshair = false;
    Frame();
    EXPECT_FALSE(root.activeSelf());
}

// The crosshair's spread: the movement part climbs at 200 a second toward about 40 while the
// player moves faster than 3 units a second (here: not at all, so it stays at 0), plus spread ×
// multiplier while not aiming.
TEST_F(AimWorld, TheWeaponDrivesTheCrosshairSpread) {
    GameObject& hudObject = world.CreateObject("HUD");
    DynamicCrosshairNew* cross = hudObject.AddComponent<DynamicCrosshairNew>();
    weapon->crosshair = cross;
    weapon->enableCrosshair = weapon->updateCrosshair = true;
    weapon->multiplier = 3.5f;
    Draw();
    EXPECT_TRUE(cross->showCrosshair);
    Frame();
    EXPECT_NEAR(cross->spread, 0.01f * 3.5f, 1e-6f);
    script.Hold("Fire2");
    Frames(3);
    EXPECT_FALSE(cross->showCrosshair) << "aiming hides the crosshair";
}

} // namespace
} // namespace dz::test

// Takes the weapons' pictures for docs/: the range, scripted input, an offscreen renderer.
//
//   build/bin/dropzone-weapon-shots [OUTPUT_DIR]   (default docs/images)
//
// weapons_hip.png: the light machine gun firing from the hip at the wall bay (flash, shells,
// tracers, marks); weapons_aim.png: the assault rifle aimed down its sights at the 25-unit row;
// weapons_scope.png: the sniper rifle's scope; weapons_draw.png: the submachine gun coming up from
// below as the rack draws it; weapons_reload.png: the assault rifle's magazine on its way out;
// weapons_knife.png: the quick knife at full reach; weapons_legs.png: walking forward looking
// down at the player's own legs and shadow.
#include "app/shots/ShotRig.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Renderer.h"
#include "game/weapons/ScriptWeapon.h"
#include "game/weapons/WeaponControllerScript.h"
#include "game/weapons/WeaponsPlayer.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace dz;

using shots::kDt;

struct Shot {
    const char* file;
    int gun;                   // weaponList index
    float turn;                // "Mouse X" for the first frames: a turn toward the bay
    bool aim;                  // hold Fire2
    bool fire;                 // hold Fire1
    int frames;                // frames before the picture may be taken
    bool onFlash;              // and then wait for a frame whose flash shows
    const char* key = nullptr; // pressed for one frame after `frames`, then `after` more frames
    int after = 0;
    float pitch = 0; // "Mouse Y" with the turn (negative looks down)
    float walk = 0;  // "Vertical" while the `frames` run
};

bool Take(Renderer& renderer, const Shot& s, const std::string& dir) {
    shots::ShotRuntime rig(renderer);
    EngineRuntime& runtime = rig.runtime;
    if (!runtime.Ready())
        return false;
    World& world = runtime.GetWorld();
    if (!world.LoadSceneNow(world.SceneFileOf("range")))
        return false;
    // The gun to show goes into the first slot as the menu's choice would put it there.
    GameObject* inventory = world.FindByName("Inventory");
    if (!inventory)
        return false;
    inventory->GetComponent<WeaponControllerScript>()->GunsIndexs = {s.gun};
    ScriptedInput& script = runtime.Input().Script();
    world.RunFrame(kDt);
    script.SetAxis("Mouse X", s.turn);
    script.SetAxis("Mouse Y", s.pitch);
    for (int i = 0; i < 10; ++i)
        world.RunFrame(kDt);
    script.SetAxis("Mouse X", 0);
    script.SetAxis("Mouse Y", 0);
    for (int i = 0; i < 60; ++i)
        world.RunFrame(kDt);
    if (s.aim)
        script.Hold("Fire2");
    if (s.fire)
        script.Hold("Fire1");
    script.SetAxis("Vertical", s.walk);
    for (int i = 0; i < s.frames; ++i)
        world.RunFrame(kDt);
    if (s.key) {
        script.Release("Fire1");
        script.Hold(s.key);
        world.RunFrame(kDt);
        script.Release(s.key);
        for (int i = 0; i < s.after; ++i)
            world.RunFrame(kDt);
    }
    const WeaponListNew* drawn = inventory->GetComponent<WeaponsPlayer>()->Slot(0);
    ScriptWeapon* weapon = drawn ? drawn->weapon.Get() : nullptr;
    for (int i = 0; s.onFlash && weapon && i < 60; ++i) {
        if (weapon->muzzleFlashRenderer && weapon->muzzleFlashRenderer->enabled())
            break;
        world.RunFrame(kDt);
    }
    return shots::Save(renderer, dir + "/" + s.file, "dropzone-weapon-shots");
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "docs/images";
    shots::OffscreenRig rig;
    if (!rig.Open("dropzone-weapon-shots"))
        return 2;
    Renderer& renderer = *rig.renderer;
    const Shot shots[] = {
        {"weapons_hip.png", 6, -0.9f, false, true, 16, true},
        {"weapons_aim.png", 3, 0.0f, true, false, 40, false},
        {"weapons_scope.png", 5, 0.0f, true, false, 90, false},
        {"weapons_draw.png", 3, 0.0f, false, false, 10, false, "Tab", 42},
        {"weapons_reload.png", 3, 0.0f, false, true, 20, false, "R", 58},
        {"weapons_knife.png", 3, -0.35f, false, false, 30, false, "Q", 7},
        {"weapons_legs.png", 3, -2.0f, false, false, 40, false, nullptr, 0, -3.4f, 0.7f},
    };
    for (const Shot& s : shots)
        if (!Take(renderer, s, dir))
            return 1;
    return 0;
}

// Takes the HUD's and the level panels' pictures for docs/: the mission test level (on foot, in
// the car, in the helicopter, paused, failed, completed) and the vehicles scene (driving and
// flying), with scripted input and an offscreen renderer.
//
//   build/bin/dropzone-hud-shots [OUTPUT_DIR]   (default docs/images)
#include "app/shots/ShotRig.h"
#include "engine/core/Message.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Renderer.h"
#include "game/Messages.h"
#include "game/flow/LevelManager.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace dz;

using shots::kDt;

struct Shot {
    const char* file;
    const char* scene;
    // What happens before the picture, frame by frame: called with the frame number, it returns
    // false once the picture may be taken.
    std::function<bool(World&, ScriptedInput&, int)> play;
};

bool Take(Renderer& renderer, const Shot& s, const std::string& dir) {
    shots::ShotRuntime rig(renderer);
    EngineRuntime& runtime = rig.runtime;
    if (!runtime.Ready())
        return false;
    World& world = runtime.GetWorld();
    if (!world.LoadSceneNow(world.SceneFileOf(s.scene))) {
        std::fprintf(stderr, "dropzone-hud-shots: %s did not load\n", s.scene);
        return false;
    }
    ScriptedInput& input = runtime.Input().Script();
    for (int f = 0; f < 60 * 30 && s.play(world, input, f); ++f)
        world.RunFrame(kDt);
    world.RunFrame(kDt);
    return shots::Save(renderer, dir + "/" + s.file, "dropzone-hud-shots");
}

void Use(World& world, const char* vehicle, int code) {
    if (GameObject* v = world.FindByPath(vehicle))
        Send(msg::Action, *v, MessageArg(code));
}
LevelManager* Level() {
    return LevelManager::m_instance.Get();
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "docs/images";
    shots::OffscreenRig rig;
    if (!rig.Open("dropzone-hud-shots"))
        return 2;
    Renderer& renderer = *rig.renderer;
    const Shot shots[] = {
        // On foot: the soldiers ahead, a few shots fired at the middle one.
        {"hud-onfoot.png", "mission-test",
         [](World&, ScriptedInput& in, int f) {
             if (f == 70)
                 in.Hold("Fire1");
             return f < 90; // before the soldiers' first hits redden the screen
         }},
        // In the car, driven forward and turning.
        {"hud-car.png", "mission-test",
         [](World& w, ScriptedInput& in, int f) {
             if (f == 20)
                 Use(w, "Car", 1);
             if (f == 60)
                 in.SetAxis("Vertical", 1.0f);
             if (f == 150)
                 in.SetAxis("Horizontal", 0.6f);
             return f < 200;
         }},
        // In the helicopter, lifted off and tilting forward.
        {"hud-helicopter.png", "mission-test",
         [](World& w, ScriptedInput& in, int f) {
             if (f == 20)
                 Use(w, "Helicopter/HeliBody", 1);
             in.SetAxis("Mouse Y", f > 260 && f < 300 ? 0.5f : 0.0f);
             return f < 330;
         }},
        {"hud-paused.png", "mission-test",
         [](World&, ScriptedInput& in, int f) {
             if (f == 220) // the objective's two seconds are over
                 in.Press("Escape");
             return f < 230;
         }},
        // Killed: the ragdoll, the fade, the failed panel.
        {"hud-failed.png", "mission-test",
         [](World& w, ScriptedInput&, int f) {
             if (f == 60)
                 if (GameObject* p = w.FindByName("Player"))
                     Send(msg::ApplyDamage, *p, MessageArg(5000.0f));
             return f < 60 + 60 * 8;
         }},
        // The chain met (car, two kills, helicopter): the fade, the completed panel.
        {"hud-completed.png", "mission-test",
         [](World&, ScriptedInput&, int f) {
             if (f == 60 && Level()) {
                 Level()->PlayerInCar();
                 Level()->PlayerKilledAnEnemy();
                 Level()->PlayerKilledAnEnemy();
                 Level()->PlayerInHeli();
             }
             return f < 60 + 60 * 8;
         }},
        {"vehicles-driving.png", "vehicles",
         [](World& w, ScriptedInput& in, int f) {
             if (f == 60)
                 Use(w, "Car", 1);
             if (f == 90)
                 in.SetAxis("Vertical", 1.0f);
             return f < 260;
         }},
        {"vehicles-flying.png", "vehicles",
         [](World& w, ScriptedInput& in, int f) {
             if (f == 20)
                 Use(w, "Helicopter/HeliBody", 1);
             in.SetAxis("Mouse Y", f > 300 && f < 340 ? 0.5f : 0.0f);
             in.SetAxis("Horizontal", f > 340 && f < 420 ? 0.4f : 0.0f);
             return f < 460;
         }},
    };
    for (const Shot& s : shots)
        if (!Take(renderer, s, dir))
            return 1;
    return 0;
}

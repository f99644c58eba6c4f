#include "app/EngineSetup.h"

#include "engine/audio/camera/CameraListener.h"
#include "engine/scene/DataPaths.h"
#include "engine/scene/SceneLoader.h"

namespace dz {

EngineRuntime::EngineRuntime(const EngineOptions& options)
    : input(InputMap::Load(DataPath("data/input.json"))), render(options.renderer) {
    world.AddSystem(&input);
    input.MakeCurrent();
    if (options.scriptedInput)
        input.UseScript();
    world.AddSystem(&ui);
    ui.AttachTo(render);
    world.AddSystem(&render);
    ListenOnMainCamera(audio);
    world.AddSystem(&audio);
    world.AddSystem(&storeSync);
    ready = SceneLoader::Install(world);
}

EngineRuntime::~EngineRuntime() {
    world.Clear();
    ui.Detach();
    world.RemoveSystem(&storeSync);
    world.RemoveSystem(&audio);
    world.RemoveSystem(&render);
    world.RemoveSystem(&ui);
    world.RemoveSystem(&input);
}

} // namespace dz

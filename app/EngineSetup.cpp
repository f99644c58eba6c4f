/*
 * Builds one engine by resetting the shared clock and generator, adding the systems to the world
 * in frame order and then installing the scene list; Teardown undoes this, removing the systems in
 * reverse order.
 */
#include "app/EngineSetup.h"

#include "engine/audio/camera/CameraListener.h"
#include "engine/core/Time.h"
#include "engine/scene/DataPaths.h"
#include "engine/scene/SceneLoader.h"

namespace dz {

EngineRuntime::EngineRuntime(const EngineOptions& options)
    : input(InputMap::Load(DataPath("data/input.json"))), render(options.renderer) {
    EngineClock() = Clock{};
    EngineRandom().Seed(options.seed);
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

EngineRuntime::~EngineRuntime() = default;

EngineRuntime::Teardown::~Teardown() {
    EngineRuntime& e = owner;
    // The world is emptied while every system is still registered and alive, so objects go before
    // anything they use.
    e.world.Clear();
    e.ui.Detach();
    e.world.RemoveSystem(&e.storeSync);
    e.world.RemoveSystem(&e.audio);
    e.world.RemoveSystem(&e.render);
    e.world.RemoveSystem(&e.ui);
    e.world.RemoveSystem(&e.input);
}

} // namespace dz

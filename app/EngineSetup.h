#pragma once
// One running engine: the world and every engine system in its place in the frame, as the game,
// the scenario runner and the benchmarks all set it up.

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Random.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/UISystem.h"

#include <memory>

namespace dz {

struct EngineOptions {
    bool scriptedInput = false;   // the runner's timeline instead of the devices
    Renderer* renderer = nullptr; // null: headless
    // The engine's random generator starts from this seed.
    uint64_t seed = Random::kDefaultSeed;
};

// Each engine starts from the same engine-wide state: the clock at its first frame (time scale
// 1, nothing counted) and the generator at the options' seed. Both outlive an engine, so a second
// engine in one process (a test, a tool that plays two runs) would otherwise go on from where the
// first stopped: its fights drew other numbers than the first engine's from the same input, and a
// first engine left paused started the second paused.
class EngineRuntime {
public:
    explicit EngineRuntime(const EngineOptions& options);
    ~EngineRuntime();
    EngineRuntime(const EngineRuntime&) = delete;
    EngineRuntime& operator=(const EngineRuntime&) = delete;

    World& GetWorld() { return world; }
    InputSystem& Input() { return input; }
    UISystem& UI() { return ui; }
    RenderSystem& Render() { return render; }
    // False when the scene list could not be read (logged).
    bool Ready() const { return ready; }

private:
    World world;
    InputSystem input;
    RenderSystem render; // before the interface that draws into it, so it goes after it
    UISystem ui;
    AudioSystem audio;
    StoreSyncSystem storeSync;
    bool ready = false;
    // Declared last, so destroyed first: empties the world and takes every system out of it
    // before any system goes, also when the constructor throws part-way through.
    struct Teardown {
        EngineRuntime& owner;
        ~Teardown();
    } teardown{*this};
};

} // namespace dz

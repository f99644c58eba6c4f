#pragma once
// One running engine: the world and every engine system in its place in the frame, as the game,
// the scenario runner and the benchmarks all set it up.

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/UISystem.h"

#include <memory>

namespace dz {

struct EngineOptions {
    bool scriptedInput = false;   // the runner's timeline instead of the devices
    Renderer* renderer = nullptr; // null: headless
};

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

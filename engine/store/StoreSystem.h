#pragma once
// Ties saved progress into the frame: the engine's one store, and a world system that keeps
// at most about a second of writes exposed to a power cut.

#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"

namespace dz {

// The game's saved progress. It starts as an empty store in memory, so nothing touches the
// player's files until the app opens it (OpenDefault, or Open(--data-dir)); the scenario runner
// calls OpenTemporary.
KeyValueStore& EngineStore();

// Add to the world (World::AddSystem; the caller owns it). At the end of every frame it syncs
// the store's recent writes to disk when the last sync is over a second old.
class StoreSyncSystem : public WorldSystem {
public:
    explicit StoreSyncSystem(KeyValueStore& store = EngineStore()) : store(store) {}
    void OnFrameEnd(World&) override { store.SyncIfDue(); }

private:
    KeyValueStore& store;
};

} // namespace dz

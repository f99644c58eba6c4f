/*
 * Checks the engine's shared store and the system that syncs a store into its file as the world
 * runs frames.
 */
#include "engine/store/StoreSystem.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "StoreTestUtil.h"
#include "engine/core/World.h"

namespace dz {
namespace {

using test::ScratchFolder;

TEST(StoreSystem, EngineStoreStartsInMemory) {
    EXPECT_EQ(&EngineStore(), &EngineStore());
    EXPECT_FALSE(EngineStore().OnDisk());
    EXPECT_TRUE(EngineStore().SetInt("first", 1));
    // The store is one object for the whole process, so this also clears "first" for later tests.
    EngineStore().OpenTemporary();
    EXPECT_FALSE(EngineStore().Has("first"));
}

TEST(StoreSystem, FrameEndSyncsTheLogIntoTheFile) {
    ScratchFolder folder;
    KeyValueStore store;
    ASSERT_TRUE(store.Open(folder.path));
    store.SetSyncInterval(3600);
    for (int i = 0; i < 200; ++i) {
        store.SetText("k" + std::to_string(i), std::string(100, 'v'));
    }
    // Unsynced: the writes sit in the log, the main file has not grown.
    auto before = std::filesystem::file_size(folder.File("progress.db"));

    World world;
    StoreSyncSystem sync(store);
    world.AddSystem(&sync);
    world.RunFrame(0.016);
    EXPECT_EQ(std::filesystem::file_size(folder.File("progress.db")), before);

    store.SetSyncInterval(0);
    world.RunFrame(0.016);
    // The 200 values alone come to 20000 bytes, well above the growth asked for.
    EXPECT_GT(std::filesystem::file_size(folder.File("progress.db")), before + 10000);
    // The system is destroyed before the world, which was declared first, so it is taken out here.
    world.RemoveSystem(&sync);
}

} // namespace
} // namespace dz

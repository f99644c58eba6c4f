// Restarting a level again and again must not make the game grow: whatever a scene made for
// itself (the terrain's mesh, say) goes when the scene goes.
#include "app/EngineSetup.h"
#include "engine/core/Asset.h"

#include <gtest/gtest.h>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of live heap bytes (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace dz {
namespace {

size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST(SceneRestarts, TwoHundredRestartsOfTheTrainingLevelKeepAssetsAndHeapFlat) {
    EngineRuntime runtime(EngineOptions{});
    ASSERT_TRUE(runtime.Ready());
    World& world = runtime.GetWorld();
    auto restart = [&] {
        ASSERT_TRUE(world.LoadSceneNow("data/scenes/training.json"));
        world.RunFrame(1.0 / 60.0);
    };
    // The first loads fill caches (templates, clips, the navigation mesh) that are kept on purpose.
    for (int i = 0; i < 20; ++i)
        restart();
    const size_t assets = AssetRegistry::Get().Count();
    const size_t heap = AllocatedBytes();
    for (int i = 20; i < 200; ++i)
        restart();
    EXPECT_EQ(AssetRegistry::Get().Count(), assets);
    // A leak of the terrain's mesh alone was about 14 KB a restart, 2.5 MB over these 180.
    const long long growth = static_cast<long long>(AllocatedBytes()) - static_cast<long long>(heap);
    EXPECT_LT(growth, 64 * 1024) << "the heap grew by " << growth << " bytes over 180 restarts";
}

} // namespace
} // namespace dz

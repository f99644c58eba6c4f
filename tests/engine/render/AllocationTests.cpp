// A steady scene must not allocate per frame: the render system's gathering, the renderer's
// preparation and the canvas keep their buffers. Counted through the global operator new of
// this test binary (Mesa allocates with malloc, which is not counted: the driver is not ours).
#include "tests/engine/render/RenderTestUtil.h"

#include "engine/core/World.h"
#include "engine/render/EffectComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSystem.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

// The replaced operators pair malloc with free; GCC cannot see that across the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> allocations{0};
std::atomic<bool> trap{false}; // with DZ_TRAP_ALLOC=1 set, stop at the first counted one (for gdb)
} // namespace

// Under the address sanitizer its own operators must stay (Mesa's LLVM frees through them), so
// the count is only taken in ordinary builds.
#if defined(__SANITIZE_ADDRESS__)
#define DZ_COUNT_ALLOCATIONS 0
#else
#define DZ_COUNT_ALLOCATIONS 1
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (trap.load() && std::getenv("DZ_TRAP_ALLOC")) {
        __builtin_trap();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace dz::test {
namespace {

using RenderAllocation = OffscreenRenderTest;

TEST_F(RenderAllocation, ASteadySceneAllocatesNothingPerFrame) {
    if (!DZ_COUNT_ALLOCATIONS) {
        GTEST_SKIP() << "allocations are not counted under the address sanitizer";
    }
    World world;
    RenderSystem system(renderer.get());
    GameObject& cam = world.CreateObject("Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<Camera>();
    GameObject& weapon = world.CreateObject("WeaponCamera", &cam);
    auto* wc = weapon.AddComponent<Camera>();
    wc->depth = 1;
    wc->clearFlags = ClearFlags::DepthOnly;
    GameObject& sun = world.CreateObject("Sun");
    sun.AddComponent<Light>()->type = LightType::Directional;
    GameObject& lamp = world.CreateObject("Lamp");
    lamp.transform.SetPosition({0, 2, 5});
    lamp.AddComponent<Light>();
    for (int i = 0; i < 200; ++i) {
        GameObject& o = world.CreateObject("Box");
        o.transform.SetPosition({static_cast<float>(i % 20) - 10.0f, 0, 5.0f + static_cast<float>(i / 20)});
        auto* r = o.AddComponent<MeshRenderer>();
        r->SetPrimitive(i % 3 == 0 ? PrimitiveType::Sphere : PrimitiveType::Box);
        r->color = Color{1, 1, 1, i % 7 == 0 ? 0.5f : 1.0f};
    }
    GameObject& fx = world.CreateObject("Smoke");
    fx.transform.SetPosition({0, 0, 8});
    // Without a running world the frame time is 0, so particles stay as emitted.
    fx.AddComponent<ParticleSystem>()->Emit(50);
    GameObject& laser = world.CreateObject("Laser");
    auto* line = laser.AddComponent<LineRenderer>();
    line->positions = {{0, 0, 1}, {0, 0, 20}};
    auto font = Font::Default();
    system.AddCanvasDrawer([&](Canvas2D& c) {
        c.DrawRect({10, 10, 50, 20}, {0, 0, 0, 0.5f});
        c.DrawText(*font, 16, {1, 1, 1, 1}, {12, 12}, "Ammo 30");
    });

    // Warm up: buffers, GL objects, glyph atlas and particle pools reach their sizes.
    for (int i = 0; i < 120; ++i) {
        system.OnRender(world);
    }
    const long before = allocations.load();
    trap = true;
    for (int i = 0; i < 10; ++i) {
        system.OnRender(world);
    }
    trap = false;
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_GT(renderer->Stats().instances, 100);
    EXPECT_GT(renderer->Stats().particles, 0);
}

} // namespace
} // namespace dz::test

#pragma once
// The render module's place in the frame: at the render point it advances particles, gathers
// every enabled renderer, light and camera of the world into a RenderList and draws the cameras
// in depth order, then the interface canvas. Without a renderer (headless runs) it still
// advances particles and keeps the screen size, so game logic behaves the same.

#include "engine/core/World.h"
#include "engine/render/Canvas2D.h"
#include "engine/render/RenderList.h"
#include "engine/render/Renderer.h"

#include <functional>
#include <memory>
#include <vector>

namespace dz {

class RenderSystem : public WorldSystem {
public:
    explicit RenderSystem(Renderer* renderer = nullptr);

    void SetRenderer(Renderer* r) { renderer = r; }
    Renderer* GetRenderer() const { return renderer; }

    void OnRender(World& world) override;
    // Gets the renderer ready for what the loaded scene shows (see MakeReady).
    void OnSceneLoaded(World& world) override { MakeReady(world); }
    // Uploads every mesh and texture of the world's renderers and draws its cameras once, so the
    // programs and the driver's code for them exist before the first frame; a scene built in code
    // calls it when built.
    void MakeReady(World& world);

    // The interface draws here. The canvas is begun for the screen size after each render, so
    // anything drawn into Canvas() during the frame shows; drawers added here run in the order
    // added at the render point, just before drawing. Returns an id for RemoveCanvasDrawer.
    int AddCanvasDrawer(std::function<void(Canvas2D&)> drawer);
    void RemoveCanvasDrawer(int id);
    // Expires when this system is destroyed, so whoever added a drawer can tell whether there
    // is still something to remove it from (members torn down in any order while a failed
    // start-up unwinds).
    std::weak_ptr<const void> Lifetime() const { return lifetime; }
    Canvas2D& Canvas() { return canvas; }

    // What the last frame drew (for tests and tools).
    const RenderList& List() const { return list; }
    const std::vector<CameraView>& Cameras() const { return cameras; }
    // CPU time of the last frame's gathering plus the renderer's preparation, milliseconds.
    double LastCpuMs() const { return lastCpuMs; }

private:
    void Gather(World& world);

    Renderer* renderer = nullptr;
    RenderList list;
    std::vector<CameraView> cameras;
    Canvas2D canvas;
    struct Drawer {
        int id;
        std::function<void(Canvas2D&)> fn;
    };
    std::vector<Drawer> drawers;
    int nextDrawerId = 1;
    double lastCpuMs = 0;
    std::shared_ptr<const void> lifetime = std::make_shared<int>(0);
};

} // namespace dz

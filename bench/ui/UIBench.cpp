// Per-frame cost of input sampling and of a full HUD: layout, pointer dispatch and drawing.
//
//   build/bin/bench_ui
//
// Targets: sampling the default map under 5 us; a 150-element HUD with 40 texts and two fingers
// down under 0.5 ms a frame (layout twice, dispatch, drawing into the 2D canvas).
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace dz {
namespace {

void BM_InputSample(benchmark::State& state) {
    InputSystem input;
    input.UseScript();
    input.MakeCurrent();
    input.Script().Hold("W");
    input.Script().Hold("Mouse0");
    // Built once, ahead of the loop, so constructing the ids from their names is not part of the
    // sampling time.
    static const InputId kVertical("Vertical"), kFire1("Fire1");
    float sum = 0;
    for (auto _ : state) {
        input.BeginFrame(1.0 / 60.0);
        // Summing both reads and handing the total to DoNotOptimize after the loop keeps the
        // compiler from discarding them.
        sum += Input::GetAxis(kVertical) + (Input::GetButton(kFire1) ? 1.0f : 0.0f);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_InputSample);

// Returns the new child so that callers can attach the component that makes it a text, image or
// control.
GameObject& Rect(World& w, GameObject& parent, std::string name, glm::vec2 pos, glm::vec2 size) {
    GameObject& o = w.CreateObject(name, &parent);
    auto* r = o.AddComponent<UIRect>();
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return o;
}

// state.range(0): other scene objects (the level) besides the HUD.
void BM_HudFrame(benchmark::State& state) {
    // The world is declared before the two systems, so it is destroyed after them; that is why
    // they are removed from it at the end.
    World world;
    for (int i = 0; i < state.range(0); ++i)
        world.CreateObject("Prop" + std::to_string(i));
    InputSystem input;
    UISystem ui;
    input.UseScript();
    input.MakeCurrent();
    world.AddSystem(&input);
    world.AddSystem(&ui);
    ui.SetScreenSize(1280, 720);
    GameObject& canvas = world.CreateObject("HUD_Main");
    // 1280 / 1152 and 720 / 648 are both about 1.11, so the reference layout and the screen have
    // the same shape.
    canvas.AddComponent<Canvas>()->referenceResolution = {1152, 648};
    canvas.AddComponent<UIRect>();
    // Ten panels, each with 4 texts and 10 images, make 150 elements, 40 of them texts; the
    // joystick and fire button come on top. Panels are 100 apart and 90 wide, leaving gaps of 10.
    for (int i = 0; i < 10; ++i) {
        GameObject& panel =
            Rect(world, canvas, "Panel" + std::to_string(i), {-500 + 100.0f * i, 250}, {90, 120});
        panel.AddComponent<UIPanel>()->color = {0, 0, 0, 0.5f};
        for (int j = 0; j < 14; ++j) {
            // Rows are 8 high and 8 apart, so they touch without overlapping, running from y = -50
            // to y = 54.
            GameObject& item = Rect(world, panel, "Item" + std::to_string(j), {0, -50 + 8.0f * j}, {80, 8});
            if (j % 14 < 4)
                item.AddComponent<UIText>()->text = "<b>30</b>/<size=8>90</size>";
            else
                item.AddComponent<UIImage>()->fillAmount = 0.5f;
        }
    }
    Rect(world, canvas, "JoystickButton", {-400, -200}, {200, 200}).AddComponent<TouchJoystick>();
    Rect(world, canvas, "FireButton", {450, -200}, {100, 100}).AddComponent<TouchButton>();
    // Both fingers go down before the loop and are never lifted, so every timed frame has two
    // pointers to dispatch.
    input.Script().TouchDown(1, 150, 150);
    input.Script().TouchDown(2, 1180, 120);
    float t = 0;
    for (auto _ : state) {
        t += 1;
        // Finger 1 moves on every frame: x climbs from 150 to 189 in steps of 1, then jumps back
        // to 150 when t reaches a multiple of 40.
        input.Script().TouchDown(1, 150 + std::fmod(t, 40.0f), 150);
        world.RunFrame(1.0 / 60.0);
        benchmark::DoNotOptimize(ui.Drawing().Vertices().data());
    }
    // Taken from the last frame drawn, as a check on how much geometry the timing covers.
    state.counters["vertices"] = static_cast<double>(ui.Drawing().Vertices().size());
    // The world was given the addresses of these locals, which are destroyed before it, so they
    // must be taken out while still alive.
    world.RemoveSystem(&ui);
    world.RemoveSystem(&input);
}
// Runs with no extra objects and with 2000, so the difference shows what a populated level adds to
// the HUD's frame.
BENCHMARK(BM_HudFrame)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace dz

BENCHMARK_MAIN();

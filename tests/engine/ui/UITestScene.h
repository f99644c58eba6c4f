#pragma once
// A world with input and interface systems and a helper to build canvases in code.

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"

#include <gtest/gtest.h>

namespace dz::test {

struct UIScene : ::testing::Test {
    World world;
    InputSystem input;
    UISystem ui;
    ScriptedInput& script = input.Script();

    UIScene() {
        input.UseScript();
        input.MakeCurrent();
        world.AddSystem(&input);
        world.AddSystem(&ui);
        ui.SetScreenSize(800, 600);
    }
    ~UIScene() override {
        world.RemoveSystem(&ui);
        world.RemoveSystem(&input);
    }

    GameObject& MakeCanvas(const char* name = "Canvas", glm::vec2 reference = {800, 600},
                           float match = 0.5f) {
        GameObject& o = world.CreateObject(name);
        auto* c = o.AddComponent<Canvas>();
        c->referenceResolution = reference;
        c->matchWidthOrHeight = match;
        o.AddComponent<UIRect>();
        return o;
    }
    // An element of `size` at `pos` from its parent's centre (anchors and pivot in the middle).
    GameObject& MakeRect(GameObject& parent, const char* name, glm::vec2 pos, glm::vec2 size) {
        GameObject& o = world.CreateObject(name, &parent);
        auto* r = o.AddComponent<UIRect>();
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        return o;
    }
    void Frame() { world.RunFrame(0.02); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // A finger tap (down in one frame, up in the next) at a screen point, bottom-left origin.
    void Tap(glm::vec2 at) {
        script.TouchDown(1, at.x, at.y);
        Frame();
        script.TouchUp(1);
        Frame();
    }
};

} // namespace dz::test

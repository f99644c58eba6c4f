// Takes the main menu's pictures for the README: the menu scene, clicks through its panels, an
// offscreen renderer, at 16:9 and also at 4:3 and 21:9 (the layout keeps its height and widens).
//
//   build/bin/dropzone-menu-shots [OUTPUT_DIR]   (default docs/images)
#include "app/EngineSetup.h"
#include "engine/core/World.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/UIControls.h"
#include "engine/ui/UISystem.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace dz;

constexpr double kDt = 1.0 / 60.0;

struct Shot {
    const char* file;
    int width, height;
    std::vector<const char*> clicks; // button paths, one frame apart
    int frames;                      // frames after the clicks
    const char* focus = nullptr;     // a control shown with the keys' focus frame
};

bool Take(Renderer& renderer, const Shot& s, const std::string& dir) {
    KeyValueStore& store = EngineStore();
    store.OpenTemporary();
    // Some progress, so the pictures show open and locked levels and money to spend.
    store.SetInt("LevelUnlocked", 2);
    store.SetInt("TotalCash", 1700);
    store.SetInt("TotalGold", 6);
    EngineRuntime runtime(EngineOptions{true, &renderer});
    if (!runtime.Ready())
        return false;
    renderer.SetTargetSize({s.width, s.height});
    runtime.UI().SetScreenSize(s.width, s.height);
    Screen::SetSize(s.width, s.height);
    World& world = runtime.GetWorld();
    if (!world.LoadSceneNow(world.SceneFileOf("menu")))
        return false;
    for (int i = 0; i < 90; ++i)
        world.RunFrame(kDt);
    for (const char* path : s.clicks) {
        if (!UIClick(world, path))
            return false;
        world.RunFrame(kDt);
    }
    if (s.focus)
        if (GameObject* o = world.FindByPath(s.focus))
            runtime.UI().SetFocus(o->GetComponent<UIControl>().Get());
    for (int i = 0; i < s.frames; ++i)
        world.RunFrame(kDt);
    const std::string path = dir + "/" + s.file;
    if (!renderer.SaveScreenshot(path))
        return false;
    std::printf("dropzone-menu-shots: %s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "docs/images";
    auto context = GraphicsContext::CreateOffscreen();
    if (!context) {
        std::fprintf(stderr, "dropzone-menu-shots: no offscreen OpenGL context\n");
        return 2;
    }
    Renderer renderer(*context);
    if (!renderer.IsReady())
        return 2;
    const char* kPlay = "MenuCanvas/HomePanel/PlayButton";
    const char* kCampaign = "MenuCanvas/ModePanel/CampaignCard";
    const Shot shots[] = {
        {"menu-home.png", 1280, 720, {}, 1, "MenuCanvas/HomePanel/PlayButton"},
        {"menu-levels.png", 1280, 720, {kPlay, kCampaign}, 1},
        {"menu-briefing.png", 1280, 720, {kPlay, kCampaign, "MenuCanvas/LevelPanel/Levels/WEST COMPOUND"}, 1},
        {"menu-shop.png",
         1280,
         720,
         {"MenuCanvas/TopBar/Inner/GunsButton", "MenuCanvas/ShopPanel/Inner/NextButton",
          "MenuCanvas/ShopPanel/Inner/NextButton"},
         40},
        {"menu-settings.png",
         1280,
         720,
         {"MenuCanvas/TopBar/Inner/SettingsButton"},
         1,
         "MenuCanvas/SettingsPanel/Sheet/Sound/Slider"},
        {"menu-home-4x3.png", 1024, 768, {}, 1},
        {"menu-levels-21x9.png", 1680, 720, {kPlay, kCampaign}, 1},
        {"menu-shop-4x3.png", 1024, 768, {"MenuCanvas/TopBar/Inner/GunsButton"}, 20},
    };
    for (const Shot& s : shots)
        if (!Take(renderer, s, dir))
            return 1;
    return 0;
}

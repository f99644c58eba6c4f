// The menu's writes survive the game being killed at any moment: a child process runs the menu
// scene on a store on disk and works its buttons and sliders over and over (the first run's
// seeding, both sliders, the level buttons, selecting and buying guns), telling the parent after
// each round has returned; the parent kills it at a seeded moment and reopens the store. Every
// key must hold what the last reported round left, or what the round in flight wrote.
//
// Its own test program: the child is forked before anything of the engine (its audio thread
// included) has started in the parent.

#include "app/EngineSetup.h"
#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/UIControls.h"
#include "game/flow/MainmenuManager.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kStartCash = 4500; // guns 1, 2 and 3 exactly

float SoundOf(int round) {
    return static_cast<float>(round % 97 + 1) / 100.0f;
}
float SensitivityOf(int round) {
    return static_cast<float>((round * 7) % 89 + 1) / 100.0f;
}

// The store after round r (r = -1: after the first frame's seeding).
json Expected(int r) {
    json s = {{"TotalCash", kStartCash}, {"first", 1}, {"Sound", 1.0f}, {"Senstivity", 0.5f}, {"Gun0", 1}};
    if (r < 0)
        return s;
    s["Sound"] = SoundOf(r);
    s["Senstivity"] = SensitivityOf(r);
    s["SelectedLevel"] = r % 5;
    s["SelectedWeapon"] = r % 6;
    const int costs[] = {1000, 1500, 2000};
    int cash = kStartCash;
    for (int g = 1; g <= 3 && g <= r + 1; ++g) {
        cash -= costs[g - 1];
        s["Gun" + std::to_string(g)] = 1;
        s["SelectedWeapon"] = g; // a purchase selects the gun after the round's own selection
    }
    if (r >= 3)
        s["SelectedWeapon"] = r % 6;
    s["TotalCash"] = cash;
    return s;
}

json Read(KeyValueStore& store, const json& like) {
    json out;
    for (auto it = like.begin(); it != like.end(); ++it) {
        if (!store.Has(it.key()))
            continue;
        if (it->is_number_float())
            out[it.key()] = store.GetFloat(it.key());
        else
            out[it.key()] = store.GetInt(it.key());
    }
    return out;
}

// The child: the menu on the store in `folder`, its handlers called as the buttons would.
int RunMenuUntilKilled(const std::string& folder, int reportFd) {
    setenv("DROPZONE_AUDIO", "off", 1);
    Log::SetStderr(false);
    KeyValueStore& store = EngineStore();
    if (!store.Open(folder) || !store.SetInt("TotalCash", kStartCash))
        return 2;
    EngineRuntime runtime(EngineOptions{true, nullptr});
    World& world = runtime.GetWorld();
    if (!runtime.Ready() || !world.LoadSceneNow(world.SceneFileOf("menu")))
        return 3;
    world.RunFrame(1.0 / 60.0);
    MainmenuManager* menu = world.FindComponent<MainmenuManager>().Get();
    if (!menu || !menu->SoundSlid || !menu->SenstivitySlide)
        return 4;
    auto report = [reportFd](std::int32_t r) { return write(reportFd, &r, sizeof r) == sizeof r; };
    if (!report(-1))
        return 5;
    for (std::int32_t r = 0;; ++r) {
        menu->SoundSlid->SetValue(SoundOf(r));
        menu->SenstivitySlide->SetValue(SensitivityOf(r));
        menu->SpecficLevelBtn(r % 5);
        menu->Gunactivation(r % 6);
        menu->SelectionOfGun();
        if (r < 3) {
            menu->Gunactivation(r + 1);
            menu->BuyingOfGun();
        }
        world.RunFrame(1.0 / 60.0);
        if (!report(r))
            return 6;
    }
}

TEST(MenuStore, EveryWriteOfTheMenuSurvivesAKillAtAnyMoment) {
    const fs::path root = fs::path(::testing::TempDir()) / ("dz_menu_crash_" + std::to_string(getpid()));
    Random random(20261225);
    int rounds = 0;
    for (int run = 0; run < 6; ++run) {
        const fs::path folder = root / std::to_string(run);
        fs::remove_all(folder);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            _exit(RunMenuUntilKilled(folder.string(), fds[1]));
        }
        close(fds[1]);
        // Early kills land in the opening and the seeding, later ones among the rounds.
        std::this_thread::sleep_for(std::chrono::milliseconds(random.Range(20, 1200)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
        std::int32_t last = -2, r = 0;
        while (read(fds[0], &r, sizeof r) == sizeof r)
            last = r;
        close(fds[0]);
        if (last < -1)
            continue; // killed before the menu's first frame had ended: nothing was promised
        rounds += last + 1;

        KeyValueStore store;
        ASSERT_TRUE(store.Open(folder.string()));
        const json done = Expected(last), next = Expected(last + 1);
        const json stored = Read(store, next);
        SCOPED_TRACE("run " + std::to_string(run) + ", last reported round " + std::to_string(last));
        for (auto it = next.begin(); it != next.end(); ++it) {
            const std::string& key = it.key();
            const json now = stored.contains(key) ? stored[key] : json();
            const json before = done.contains(key) ? done[key] : json();
            EXPECT_TRUE(now == before || now == *it)
                << key << " holds " << now << "; after the last reported round " << before
                << ", after the next " << *it;
        }
    }
    fs::remove_all(root);
    // The runs together must have reached the rounds, or the test proves little.
    EXPECT_GT(rounds, 10);
}

} // namespace
} // namespace dz

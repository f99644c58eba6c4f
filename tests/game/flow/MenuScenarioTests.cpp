// The main menu on data/scenes/menu.json through the real runner: the first run's seeding, the
// level list's locks, the shop's carousel, labels, purchases and selection, the back button, the
// settings' sliders, the briefing, and the whole way from the menu into a level and back to the
// shop with the store read at every step.

#include "engine/audio/AudioEngine.h"
#include "game/flow/MainmenuManager.h"
#include "tests/game/flow/MissionScenario.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace dz {
namespace {

using namespace test;

const std::string kMenu = "MainMenu";
const std::string kC = "MenuCanvas/";
const std::string kLevels = kC + "LevelPanel/Levels/";
const std::string kShop = kC + "ShopPanel/Inner/";
const std::string kBar = kC + "TopBar/Inner/";
const char* const kLevelNames[] = {"CHECKPOINT", "WEST COMPOUND", "NIGHT DROP", "NORTH ROAD", "GARRISON"};
const char* const kPrices[] = {"", "1000/-", "1500/-", "2000/-", "10 Gold", "15 Gold"};

json Menu(int frames, const json& store = json::object()) {
    return {{"scene", "data/scenes/menu.json"},
            {"frames", frames},
            {"store", store},
            {"timeline", json::array()}};
}
void Click(json& s, int frame, const std::string& path) {
    At(s, frame, "click", path);
}
void ProbePanel(json& s, int frame) {
    Probe(s, frame, kMenu, "MainmenuManager", "m_currentpanel");
}
int Panel(const ScenarioOutput& out, int frame) {
    const json& v = out.Probe(frame, kMenu, "MainmenuManager", "m_currentpanel");
    return v.is_number_integer() ? v.get<int>() : -1;
}
void ProbeStore(json& s, int frame) {
    At(s, frame, "probe", json::array({{{"store", true}}}));
}
void ProbeShop(json& s, int frame) {
    Probe(s, frame, kShop + "SelectGunButton", "GameObject", "active");
    Probe(s, frame, kShop + "BuyGunButton", "GameObject", "active");
    Probe(s, frame, kShop + "BuyGunButton/Price", "UIText", "text");
    Probe(s, frame, kMenu, "MainmenuManager", "m_currentGun");
}
struct ShopView {
    bool select, buy;
    std::string price;
    int gun;
};
ShopView Shop(const ScenarioOutput& out, int frame) {
    const json& gun = out.Probe(frame, kMenu, "MainmenuManager", "m_currentGun");
    return {Active(out, frame, kShop + "SelectGunButton"), Active(out, frame, kShop + "BuyGunButton"),
            Text(out, frame, kShop + "BuyGunButton/Price"), gun.is_number_integer() ? gun.get<int>() : -1};
}
void ProbeLevelButtons(json& s, int frame) {
    for (const char* name : kLevelNames) {
        Probe(s, frame, kLevels + name, "UIButton", "interactable");
        Probe(s, frame, kLevels + name + "/Lock", "GameObject", "active");
    }
}
bool Open(const ScenarioOutput& out, int frame, int level) {
    const std::string b = kLevels + kLevelNames[level];
    const bool interactable = out.Probe(frame, b, "UIButton", "interactable") == true;
    const bool lockShown = Active(out, frame, b + "/Lock");
    EXPECT_NE(interactable, lockShown) << b << ": a button is open exactly when its lock is hidden";
    return interactable;
}
// Into the shop, then `steps` carousel steps ("next" when positive, "previous" when negative).
int ToGun(json& s, int frame, int steps) {
    Click(s, frame++, kBar + "GunsButton");
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
        Click(s, frame++, kShop + (steps < 0 ? "PrevButton" : "NextButton"));
    return frame;
}

TEST(MainMenu, AFreshStoreIsSeededAndShowsNothingOwnedButGunZeroAndNoLevelButTheFirst) {
    json s = Menu(16);
    ProbeStore(s, 0);
    Probe(s, 0, kBar + "CashPill/TotalCash", "UIText", "text");
    Probe(s, 0, kBar + "GoldPill/TotalGold", "UIText", "text");
    ProbePanel(s, 0);
    Click(s, 1, kC + "HomePanel/PlayButton");
    Click(s, 2, kC + "ModePanel/CampaignCard");
    ProbeLevelButtons(s, 2);
    Probe(s, 2, kLevels + "ComingSoon/Text", "GameObject", "active");
    int f = ToGun(s, 4, 0);
    ProbeShop(s, f - 1);
    for (int gun = 1; gun < 6; ++gun) {
        Click(s, f, kShop + "NextButton");
        ProbeShop(s, f++);
    }
    const ScenarioOutput out = RunMission(s, "menu-fresh");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const json& store = out.Store(0);
    EXPECT_EQ(store, json({{"first", 1}, {"Sound", 1.0}, {"Senstivity", 0.5}, {"Gun0", 1}})) << store;
    EXPECT_EQ(Text(out, 0, kBar + "CashPill/TotalCash"), "0");
    EXPECT_EQ(Text(out, 0, kBar + "GoldPill/TotalGold"), "0");
    EXPECT_EQ(Panel(out, 0), MainmenuManager::kPanelHome);
    EXPECT_TRUE(Open(out, 2, 0));
    for (int level = 1; level < 5; ++level)
        EXPECT_FALSE(Open(out, 2, level)) << kLevelNames[level];
    EXPECT_TRUE(Active(out, 2, kLevels + "ComingSoon/Text"));
    const ShopView first = Shop(out, f - 6);
    EXPECT_EQ(first.gun, 0);
    EXPECT_TRUE(first.select);
    EXPECT_FALSE(first.buy);
    for (int gun = 1; gun < 6; ++gun) {
        SCOPED_TRACE(gun);
        const ShopView v = Shop(out, f - 6 + gun);
        EXPECT_EQ(v.gun, gun);
        EXPECT_FALSE(v.select);
        EXPECT_TRUE(v.buy);
        EXPECT_EQ(v.price, kPrices[gun]);
    }
}

// The first and last entries of the list are never touched, however far the progress goes: a lock
// put on the first stays, and the last entry's first child (its text) stays shown.
TEST(MainMenu, UnlockedLevelsOpenUpToTheStoredOneAndTheListsEndsAreLeftAlone) {
    struct Case {
        int unlocked;
        bool open[5];
    };
    const Case cases[] = {{0, {true, false, false, false, false}},
                          {2, {true, true, true, false, false}},
                          {4, {true, true, true, true, true}},
                          {99, {true, true, true, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlocked);
        json s = Menu(4, {{"LevelUnlocked", c.unlocked}});
        Click(s, 1, kC + "HomePanel/PlayButton");
        Click(s, 2, kC + "ModePanel/CampaignCard");
        ProbeLevelButtons(s, 2);
        Probe(s, 2, kLevels + "ComingSoon/Text", "GameObject", "active");
        const ScenarioOutput out = RunMission(s, "menu-unlocked");
        ASSERT_EQ(out.exitCode, 0) << out.error;
        for (int level = 0; level < 5; ++level)
            EXPECT_EQ(Open(out, 2, level), c.open[level]) << kLevelNames[level];
        EXPECT_TRUE(Active(out, 2, kLevels + "ComingSoon/Text"));
    }
    json s = Menu(4, {{"LevelUnlocked", 10}});
    Set(s, 0, kLevels + "CHECKPOINT/Lock", "GameObject", "active", true);
    Call(s, 1, kMenu, "MainmenuManager", "LevelLockUnlockFunction");
    Probe(s, 1, kLevels + "CHECKPOINT/Lock", "GameObject", "active");
    Probe(s, 1, kLevels + "ComingSoon/Text", "GameObject", "active");
    const ScenarioOutput out = RunMission(s, "menu-ends");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_TRUE(Active(out, 1, kLevels + "CHECKPOINT/Lock"));
    EXPECT_TRUE(Active(out, 1, kLevels + "ComingSoon/Text"));
}

// Each price at its cost and one below: the purchase takes exactly the cost, owns the gun, selects
// it and goes to the mode panel; one short leaves everything as it was. Guns 4 and 5 are reached
// backwards from gun 0, through the wrap.
TEST(MainMenu, EachGunSellsAtItsPriceAndNotOneBelow) {
    struct Case {
        int gun;
        const char* currency;
        int have;
        bool buys;
    };
    const Case cases[] = {
        {1, "TotalCash", 1000, true},  {1, "TotalCash", 999, false},    {2, "TotalCash", 1500, true},
        {2, "TotalCash", 1499, false}, {3, "TotalCash", 2000, true},    {3, "TotalCash", 1999, false},
        {4, "TotalGold", 10, true},    {4, "TotalGold", 9, false},      {5, "TotalGold", 15, true},
        {5, "TotalGold", 14, false},   {5, "TotalCash", 100000, false}, // gold guns take no cash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gun) + " with " + std::to_string(c.have) + " " + c.currency);
        // The other currency is there too, and is never spent.
        json store = {{"TotalCash", 5}, {"TotalGold", 3}};
        store[c.currency] = c.have;
        json s = Menu(30, store);
        const int steps = c.gun <= 3 ? c.gun : c.gun - 6;
        int f = ToGun(s, 1, steps);
        ProbeShop(s, f - 1);
        Click(s, f, kShop + "BuyGunButton");
        ProbePanel(s, f);
        ProbeStore(s, f);
        // Back into the shop and to the same gun: a bought gun is offered for selection from now on.
        const int back = ToGun(s, f + 1, steps);
        ProbeShop(s, back - 1);
        const ScenarioOutput out = RunMission(s, "menu-buy");
        ASSERT_EQ(out.exitCode, 0) << out.error;
        EXPECT_EQ(Shop(out, f - 1).gun, c.gun);
        EXPECT_TRUE(Shop(out, f - 1).buy);
        const json& after = out.Store(f);
        json expected = store;
        expected.update({{"first", 1}, {"Sound", 1.0}, {"Senstivity", 0.5}, {"Gun0", 1}});
        if (c.buys) {
            expected[c.currency] = 0;
            expected["Gun" + std::to_string(c.gun)] = 1;
            expected["SelectedWeapon"] = c.gun;
        }
        EXPECT_EQ(after, expected) << after;
        EXPECT_EQ(Panel(out, f), c.buys ? MainmenuManager::kPanelMode : MainmenuManager::kPanelShop);
        const ShopView again = Shop(out, back - 1);
        EXPECT_EQ(again.gun, c.gun);
        EXPECT_EQ(again.select, c.buys);
        EXPECT_EQ(again.buy, !c.buys);
    }
}

// A purchase of a gun already owned charges nothing, even when the buy button is reached anyway.
TEST(MainMenu, BuyingAnOwnedGunChargesNothing) {
    json s = Menu(6, {{"first", 1}, {"Gun0", 1}, {"Gun2", 1}, {"TotalCash", 5000}, {"SelectedWeapon", 0}});
    Call(s, 1, kMenu, "MainmenuManager", "Gunactivation", json::array({2}));
    At(s, 2, "send", {{"path", kMenu}, {"message", "BuyingOfGun"}});
    ProbeStore(s, 2);
    ProbePanel(s, 2);
    const ScenarioOutput out = RunMission(s, "menu-owned");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(out.Store(2)["TotalCash"], 5000);
    EXPECT_EQ(out.Store(2)["SelectedWeapon"], 0);
}

TEST(MainMenu, PreviousOnGunZeroShowsTheLastGunAndNextOnTheLastShowsGunZero) {
    json s = Menu(8);
    int f = ToGun(s, 1, -1);
    ProbeShop(s, f - 1);
    for (int i = 0; i < 6; ++i) {
        Probe(s, f - 1, "ShopView/GunStand/Gun" + std::to_string(i), "GameObject", "active");
        Probe(s, f - 1, kShop + "Status/Status" + std::to_string(i), "GameObject", "active");
    }
    Click(s, f, kShop + "NextButton");
    ProbeShop(s, f);
    const ScenarioOutput out = RunMission(s, "menu-wrap");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(Shop(out, f - 1).gun, 5);
    EXPECT_EQ(Shop(out, f - 1).price, "15 Gold");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Active(out, f - 1, "ShopView/GunStand/Gun" + std::to_string(i)), i == 5) << i;
        EXPECT_EQ(Active(out, f - 1, kShop + "Status/Status" + std::to_string(i)), i == 5) << i;
    }
    EXPECT_EQ(Shop(out, f).gun, 0);
    EXPECT_TRUE(Shop(out, f).select);
}

// Back: from the briefing to the list, from the list to the mode choice, from there home; from the
// settings and the shop straight home; on the home panel the game quits (the run ends there).
TEST(MainMenu, BackStepsDownThePanelsAndQuitsFromHome) {
    json s = Menu(40);
    Click(s, 1, kC + "HomePanel/PlayButton");
    Click(s, 2, kC + "ModePanel/CampaignCard");
    Click(s, 3, kLevels + "CHECKPOINT");
    ProbePanel(s, 3);
    const std::string back = kBar + "BackButton";
    for (int f = 4; f <= 6; ++f) {
        Click(s, f, back);
        ProbePanel(s, f);
    }
    Click(s, 7, kBar + "SettingsButton");
    Click(s, 8, back);
    ProbePanel(s, 8);
    Click(s, 9, kBar + "GunsButton");
    Click(s, 10, back);
    ProbePanel(s, 10);
    Click(s, 11, back);
    const ScenarioOutput out = RunMission(s, "menu-back");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(Panel(out, 3), MainmenuManager::kPanelBriefing);
    EXPECT_EQ(Panel(out, 4), MainmenuManager::kPanelLevels);
    EXPECT_EQ(Panel(out, 5), MainmenuManager::kPanelMode);
    EXPECT_EQ(Panel(out, 6), MainmenuManager::kPanelHome);
    EXPECT_EQ(Panel(out, 8), MainmenuManager::kPanelHome);
    EXPECT_EQ(Panel(out, 10), MainmenuManager::kPanelHome);
    EXPECT_EQ(out.final.value("quit", false), true) << out.final;
    EXPECT_EQ(out.final["frames"], 12);
}

// Exactly one panel is shown whatever the way there.
TEST(MainMenu, PanelsAreExclusive) {
    const char* panels[] = {"HomePanel",    "ModePanel",     "LevelPanel", "BriefingPanel",
                            "LoadingPanel", "SettingsPanel", "ShopPanel"};
    json s = Menu(8);
    const char* clicks[] = {"HomePanel/PlayButton",        "ModePanel/SettingsCard",
                            "TopBar/Inner/GunsButton",     "TopBar/Inner/HomeButton",
                            "HomePanel/PlayButton",        "ModePanel/CampaignCard",
                            "LevelPanel/Levels/CHECKPOINT"};
    for (int f = 0; f < 7; ++f) {
        Click(s, f + 1, kC + clicks[f]);
        for (const char* p : panels)
            Probe(s, f + 1, kC + p, "GameObject", "active");
    }
    const ScenarioOutput out = RunMission(s, "menu-panels");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const int shown[] = {1, 5, 6, 0, 1, 2, 3};
    for (int f = 0; f < 7; ++f)
        for (int p = 0; p < 7; ++p)
            EXPECT_EQ(Active(out, f + 1, kC + panels[p]), p == shown[f]) << clicks[f] << " " << panels[p];
}

// The sliders store what they are set to; the sound one sets the master volume, at once and again
// at the next start from the stored value.
TEST(MainMenu, SlidersStoreTheirValuesAndSoundSetsTheMasterVolume) {
    json s = Menu(6);
    Click(s, 1, kBar + "SettingsButton");
    Probe(s, 1, kC + "SettingsPanel/Sheet/Sound/Slider", "UISlider", "value");
    Probe(s, 1, kC + "SettingsPanel/Sheet/Sensitivity/Slider", "UISlider", "value");
    Call(s, 2, kC + "SettingsPanel/Sheet/Sound/Slider", "UISlider", "SetValue", json::array({0.25}));
    Call(s, 3, kC + "SettingsPanel/Sheet/Sensitivity/Slider", "UISlider", "SetValue", json::array({0.8}));
    ProbeStore(s, 3);
    const ScenarioOutput out = RunMission(s, "menu-sliders");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_FLOAT_EQ(out.Number(1, kC + "SettingsPanel/Sheet/Sound/Slider", "UISlider", "value"), 1.0f);
    EXPECT_FLOAT_EQ(out.Number(1, kC + "SettingsPanel/Sheet/Sensitivity/Slider", "UISlider", "value"), 0.5f);
    EXPECT_FLOAT_EQ(out.Store(3)["Sound"].get<float>(), 0.25f);
    EXPECT_FLOAT_EQ(out.Store(3)["Senstivity"].get<float>(), 0.8f);
    EXPECT_FLOAT_EQ(AudioEngine::Global().MasterVolume(), 0.25f);

    // The next start reads them back: the sliders' places and the master volume.
    json again = Menu(2, {{"first", 1}, {"Sound", 0.4}, {"Senstivity", 0.3}});
    Probe(again, 0, kC + "SettingsPanel/Sheet/Sound/Slider", "UISlider", "value");
    Probe(again, 0, kC + "SettingsPanel/Sheet/Sensitivity/Slider", "UISlider", "value");
    const ScenarioOutput next = RunMission(again, "menu-sliders-again");
    ASSERT_EQ(next.exitCode, 0) << next.error;
    EXPECT_FLOAT_EQ(next.Number(0, kC + "SettingsPanel/Sheet/Sound/Slider", "UISlider", "value"), 0.4f);
    EXPECT_FLOAT_EQ(next.Number(0, kC + "SettingsPanel/Sheet/Sensitivity/Slider", "UISlider", "value"), 0.3f);
    EXPECT_FLOAT_EQ(AudioEngine::Global().MasterVolume(), 0.4f);
    AudioEngine::Global().SetMasterVolume(1.0f);
}

// The briefing shows the level's title (its button's name) and its statement with the line break.
TEST(MainMenu, TheBriefingShowsTheTitleAndTheStatementWithItsLineBreak) {
    json s = Menu(6, {{"LevelUnlocked", 3}});
    Click(s, 1, kC + "HomePanel/PlayButton");
    Click(s, 2, kC + "ModePanel/CampaignCard");
    Click(s, 3, kLevels + "NORTH ROAD");
    Probe(s, 3, kC + "BriefingPanel/Sheet/MissionText", "UIText", "text");
    Probe(s, 3, kC + "BriefingPanel/Sheet/MissionObjectiveText", "UIText", "text");
    ProbeStore(s, 3);
    ProbePanel(s, 3);
    const ScenarioOutput out = RunMission(s, "menu-briefing");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(Text(out, 3, kC + "BriefingPanel/Sheet/MissionText"), "NORTH ROAD");
    EXPECT_EQ(Text(out, 3, kC + "BriefingPanel/Sheet/MissionObjectiveText"),
              "They hold the north road and the depot.\nTen soldiers; watch the stacked containers.");
    EXPECT_EQ(out.Store(3)["SelectedLevel"], 3);
    EXPECT_EQ(Panel(out, 3), MainmenuManager::kPanelBriefing);
}

// The rate-us button opens the store page; the rewarded video does nothing; the ad start-up is
// skipped while there is none and called on creation once there is.
TEST(MainMenu, RateUsOpensTheStorePageAndTheAdStartUpRunsOnCreationWhenThereIsOne) {
    std::string opened;
    MainmenuManager::UrlOpener() = [&opened](const std::string& url) { opened = url; };
    int started = 0;
    MainmenuManager::AdMediationInitialise() = [&started] { ++started; };
    json s = Menu(3);
    Click(s, 1, kBar + "RateUsButton");
    ProbePanel(s, 2);
    const ScenarioOutput out = RunMission(s, "menu-rate");
    MainmenuManager::AdMediationInitialise() = nullptr;
    MainmenuManager::UrlOpener() = nullptr;
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(opened, "https://play.example.com/store/apps/details?id=com.dropzone.game");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(Panel(out, 2), MainmenuManager::kPanelHome);
}

// The menu by keys and pad alone: the first arrow shows the focus on the largest control (PLAY),
// Enter presses it, arrows move between the mode cards, Escape and B go back.
TEST(MainMenu, KeysAndPadWorkTheMenuWithAVisibleFocus) {
    json s = Menu(16);
    At(s, 1, "press", json::array({"Right"}));
    At(s, 3, "press", json::array({"Return"}));
    ProbePanel(s, 3);
    At(s, 5, "press", json::array({"Down"})); // PLAY has gone: a first focus on the new panel
    At(s, 7, "press", json::array({"Left"}));
    At(s, 9, "press", json::array({"Pad A"}));
    ProbePanel(s, 9);
    At(s, 11, "press", json::array({"Escape"}));
    ProbePanel(s, 11);
    At(s, 13, "press", json::array({"Pad B"}));
    ProbePanel(s, 13);
    const ScenarioOutput out = RunMission(s, "menu-keys");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(Panel(out, 3), MainmenuManager::kPanelMode);
    EXPECT_EQ(Panel(out, 9), MainmenuManager::kPanelLevels) << "Left from the shop card is the campaign";
    EXPECT_EQ(Panel(out, 11), MainmenuManager::kPanelMode);
    EXPECT_EQ(Panel(out, 13), MainmenuManager::kPanelHome);
}

// Menu -> briefing -> level 0 (scene 1, loaded behind the loading panel) -> completed -> next ->
// home -> shop, with the store read at every step. The level shows the menu's statements.
TEST(MainMenu, TheWholeLoopFromTheMenuThroughALevelBackToTheShop) {
    json s = Menu(140, {{"TotalCash", 900}});
    // Made different from the level's own, to tell them apart; level 1 has none in the menu, so the
    // level's own shows there.
    Set(s, 0, kMenu, "MainmenuManager", "LevelStatements", json::array({"Menu's zero,\\nsecond line"}));
    ProbeStore(s, 0);
    Click(s, 1, kC + "HomePanel/PlayButton");
    Click(s, 2, kC + "ModePanel/CampaignCard");
    Click(s, 3, kLevels + "CHECKPOINT");
    ProbeStore(s, 3);
    Click(s, 4, kC + "BriefingPanel/Sheet/StartButton");
    ProbePanel(s, 4);
    Probe(s, 4, kC + "LoadingPanel", "GameObject", "active");
    // Frame 4 ends with the loading panel still there (so it is drawn and shown after frame 4 and
    // drawn again in frame 5); the level is built at the end of frame 5.
    At(s, 6, "probe", json::array({{{"component", "LevelManager"}, {"static", "m_CurrentLevel"}}}));
    Probe(s, 6, "LevelManager", "LevelManager", "m_Completed");
    Call(s, 40, "LevelManager", "LevelManager", "PlayerCompletedLevel");
    ProbeStore(s, 40);
    Probe(s, 40, "LevelCanvas/CompletedPanel", "GameObject", "active");
    Probe(s, 40, "LevelCanvas/CompletedPanel/Statement", "UIText", "text");
    Click(s, 41, "LevelCanvas/CompletedPanel/Next");
    ProbeStore(s, 41);
    Probe(s, 80, "LevelManager/Level1", "Levels", "EnemyKills");
    Probe(s, 80, "LevelCanvas/PausePanel/Statement", "UIText", "text");
    Call(s, 81, "LevelManager", "LevelManager", "PauseButton");
    Click(s, 82, "LevelCanvas/PausePanel/Home");
    ProbeStore(s, 82);
    Probe(s, 84, kBar + "CashPill/TotalCash", "UIText", "text");
    Probe(s, 84, kBar + "GoldPill/TotalGold", "UIText", "text");
    ProbePanel(s, 84);
    int f = ToGun(s, 85, 1);
    ProbeShop(s, f - 1);
    Click(s, f, kShop + "BuyGunButton"); // 1100 cash: enough for gun 1
    ProbeStore(s, f);
    ProbePanel(s, f);
    const ScenarioOutput out = RunMission(s, "menu-loop");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const json seeded = {{"first", 1}, {"Sound", 1.0}, {"Senstivity", 0.5}, {"Gun0", 1}, {"TotalCash", 900}};
    EXPECT_EQ(out.Store(0), seeded);
    json step = seeded;
    step["SelectedLevel"] = 0;
    EXPECT_EQ(out.Store(3), step);
    EXPECT_EQ(Panel(out, 4), MainmenuManager::kPanelLoading);
    EXPECT_TRUE(Active(out, 4, kC + "LoadingPanel"));
    EXPECT_EQ(out.Probe(6, "LevelManager", "LevelManager", "m_Completed"), false);
    step.update({{"LevelUnlocked", 1}, {"TotalCash", 1100}, {"TotalGold", 2}});
    EXPECT_EQ(out.Store(40), step);
    EXPECT_TRUE(Active(out, 40, "LevelCanvas/CompletedPanel"));
    EXPECT_EQ(Text(out, 40, "LevelCanvas/CompletedPanel/Statement"), "Menu's zero,\nsecond line");
    step["SelectedLevel"] = 1;
    EXPECT_EQ(out.Store(41), step);
    EXPECT_EQ(out.Probe(80, "LevelManager/Level1", "Levels", "EnemyKills"), 5);
    EXPECT_EQ(Text(out, 80, "LevelCanvas/PausePanel/Statement"),
              "The west compound stores their ammunition.\nClear it and get out.");
    EXPECT_EQ(out.Store(82), step);
    EXPECT_EQ(Text(out, 84, kBar + "CashPill/TotalCash"), "1100");
    EXPECT_EQ(Text(out, 84, kBar + "GoldPill/TotalGold"), "2");
    EXPECT_EQ(Panel(out, 84), MainmenuManager::kPanelHome);
    EXPECT_EQ(Shop(out, f - 1).gun, 1);
    EXPECT_EQ(Shop(out, f - 1).price, "1000/-");
    step.update({{"TotalCash", 100}, {"Gun1", 1}, {"SelectedWeapon", 1}});
    EXPECT_EQ(out.Store(f), step);
    EXPECT_EQ(Panel(out, f), MainmenuManager::kPanelMode);
}

} // namespace
} // namespace dz

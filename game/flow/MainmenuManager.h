#pragma once
// The main menu (scene 0): seven panels switched by index (0 home, 1 mode choice, 2 level list,
// 3 level briefing, 4 loading, 5 settings, 6 gun shop), the cash and gold shown every frame, the
// level list with its locks, the briefing that starts a level, the gun carousel with buying and
// selecting, and the sound and sensitivity sliders. It seeds the stored defaults on the first run
// ("first", "Sound", "Senstivity", "Gun0") and spends what the levels pay.
//
// The level statements outlive the menu scene: on first activation the menu copies them to a
// small object kept across scene loads (MenuStatements), which the level scene reads after the
// menu is gone; a level started alone finds none and uses its own.
//
// Buying a gun that is already owned charges nothing (the shop normally hides the buy button then,
// but a click that slips through, or a call from elsewhere, must not take the money twice).

#include "engine/core/Component.h"

#include <array>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace dz {

class UISlider;
class UIText;

class MainmenuManager : public Component {
public:
    static constexpr int kPanelHome = 0;
    static constexpr int kPanelMode = 1;
    static constexpr int kPanelLevels = 2;
    static constexpr int kPanelBriefing = 3;
    static constexpr int kPanelLoading = 4;
    static constexpr int kPanelSettings = 5;
    static constexpr int kPanelShop = 6;
    static constexpr int kLevelScene = 1;
    static constexpr int kGunCount = 6;

    // Price of each gun of the shop: its label, and what it costs in cash or in gold.
    struct GunPrice {
        const char* label; // null: not for sale (gun 0 is owned from the first run)
        int cash;
        int gold;
    };
    static constexpr std::array<GunPrice, kGunCount> kGunPrices{{
        {nullptr, 0, 0},
        {"1000/-", 1000, 0},
        {"1500/-", 1500, 0},
        {"2000/-", 2000, 0},
        {"10 Gold", 0, 10},
        {"15 Gold", 0, 15},
    }};

    std::vector<Ref<GameObject>> MainmenuPanels;
    int m_currentpanel = 0;
    int m_currentGun = 0;
    Ref<UIText> TotalCash;
    Ref<UIText> TotalGold;
    // Child i is the button of level i, named with the level's title; its first child is the lock.
    Ref<GameObject> LevelObj;
    static Ref<MainmenuManager> m_instance;
    // One briefing per level; "\n" written as two characters is a line break.
    std::vector<std::string> LevelStatements;
    Ref<UIText> MissionText;
    Ref<UIText> MissionObjectiveText;
    Ref<UISlider> SoundSlid;
    Ref<UISlider> SenstivitySlide;
    std::vector<Ref<GameObject>> Guns;
    std::vector<Ref<GameObject>> GunsStatus;
    Ref<GameObject> SelectGunButton;
    Ref<GameObject> BuyGunButton; // its first child carries the price text
    // The app's store page: the details-page address, then the application identifier.
    std::string storeDetailsUrl = "https://play.example.com/store/apps/details?id=";
    std::string applicationId = "com.dropzone.game";

    // The ad-mediation start-up, called on creation; empty until the ads exist, and then skipped.
    static std::function<void()>& AdMediationInitialise();
    // Opens an address in the desktop's browser; tests replace it to see the address.
    static std::function<void(const std::string&)>& UrlOpener();

    // A statement as shown: each two-character "\n" becomes a line break.
    static std::string WithLineBreaks(std::string statement);
    // The menu's statements as they outlive the menu scene (null: no menu ran in this world).
    static const std::vector<std::string>* KeptStatements(World& world);

    // Button handlers.
    void MainMenuPlayButton();
    void TopBarHomeBtn();
    void TopBarGunsBtn();
    void TopBarSettingBtn();
    void TopBarRateUsBtn();
    void TopBarBackBtn();
    void ModeCompaignButton();
    void ModeSettingButton();
    void ModeGunsButton();
    void SpecficLevelBtn(int LevelIndex);
    void StatementPlayBtn();
    void NextButton();
    void PreButton();
    void SelectionOfGun();
    void BuyingOfGun();
    void ShowRewardedVideo();
    // Slider handlers.
    void OnSoundChange();
    void OnSenstivityChange();
    // Internal operations.
    void ActivateSpecficPanel(int index);
    void Gunactivation(int index);
    void CheckGunisLockOrUnlock(int index);
    void LevelLockUnlockFunction();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<MainmenuManager>& t);

private:
    void KeepStatements();
    static void SetShown(const Ref<GameObject>& o, bool shown);
    // What the currency texts show, so an unchanged amount costs no text work (the least int: nothing yet).
    int shownCash = std::numeric_limits<int>::min();
    int shownGold = std::numeric_limits<int>::min();
};

// The menu's level statements, on an object that outlives scene loads.
class MenuStatements : public Component {
public:
    std::vector<std::string> LevelStatements;
    static void Reflect(TypeBuilder<MenuStatements>& t);
};

} // namespace dz

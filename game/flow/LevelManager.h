#pragma once
// A mission level: which level of the table is played (the stored "SelectedLevel"), the chain of
// objectives (open the parachute, get into the car, kill the level's number of soldiers, get into
// the helicopter) with a two-second statement at each step, the five level panels, pausing by
// the clock's time scale, failure, completion with its payout and unlock, and the buttons.
//
// The kill count may pass the level's number (two soldiers falling in one frame): the kill
// objective and the helicopter order follow the count once it reaches or passes the number, and
// the kills still needed never read below 0. A completion pays and unlocks only when the level
// played is the furthest unlocked one, so the fade's repeated calls pay once.
//
// The level statement shown on the pause, failed and completed panels comes from the main menu
// once there is one; a level started alone (a scenario, --scene) reads its own LevelStatements.

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <functional>
#include <string>
#include <vector>

namespace dz {

class Canvas;
class OffScreenIndicator;
class UIText;

// One level of the table, on its own object under the level manager.
class Levels : public Component {
public:
    bool Parashot = false; // objective 1 done: parachute opened
    bool GetinCar = false; // objective 2 done: entered the car
    bool GoCity = false;   // objective 3 done: enemies killed
    bool GetHeli = false;  // objective 4 done: entered the helicopter
    int EnemyKills = 0;    // kills required for objective 3
    Ref<GameObject> EnemyObj;
    std::vector<std::string> MissionStatements; // one per objective; "\n" (two characters) breaks a line
    bool FlyAnimation = false;                  // the level starts with the intro flight and a drop
    Ref<GameObject> PlayerPos;
    Ref<GameObject> DropPos;

    // Whether all four objectives are done.
    bool AllDone() const { return Parashot && GetinCar && GoCity && GetHeli; }
    static void Reflect(TypeBuilder<Levels>& t);
};

class LevelManager : public Component {
public:
    static constexpr int kPanelPause = 0;
    static constexpr int kPanelFailed = 1;
    static constexpr int kPanelCompleted = 2;
    static constexpr int kPanelOnFoot = 3;
    static constexpr int kPanelVehicle = 4;

    static Ref<LevelManager> m_instance;
    std::vector<Ref<Levels>> m_levels;
    static int m_CurrentLevel;
    static int m_CurrentPanel;
    Ref<GameObject> m_Player;
    Ref<GameObject> m_HeliObj;
    Ref<GameObject> m_Droplocation;
    std::vector<Ref<GameObject>> m_LevelPanels;
    bool m_Paused = false;
    bool m_Failed = false;
    bool m_Completed = false;
    bool m_OnGround = false;
    int m_EnemiesKilled = 0;
    Ref<GameObject> Anim;
    Ref<GameObject> JumpButton;
    Ref<GameObject> GrenadeButton;
    Ref<GameObject> MeleeButton;
    Ref<GameObject> FireButton;
    Ref<GameObject> ZoomButton;
    Ref<GameObject> CrouchButton;
    Ref<GameObject> JoystickButton;
    Ref<GameObject> AmmoTextother;
    Ref<GameObject> SteeringButton;
    Ref<OffScreenIndicator> OffScree;
    Ref<UIText> MissionPanel;
    std::string movPath;
    Ref<UIText> PauseTextStatement;
    Ref<UIText> FailTextStatement;
    Ref<UIText> CompleteTextStatement;
    Ref<UIText> PlayerHealth;
    Ref<UIText> NeedToKill;
    // The level statements by level number, as the main menu holds them (used while there is none).
    std::vector<std::string> LevelStatements;
    // The app's store page: the details-page address, then the application identifier.
    std::string storeDetailsUrl = "https://play.example.com/store/apps/details?id=";
    std::string applicationId = "com.dropzone.game";

    // Objective reports on the current level's record.
    void PlayerParashotOpen();
    void PlayerInCar();
    void PlayerKilledEnemies();
    void PlayerInHeli();
    void PlayerKilledAnEnemy();
    // Outcomes.
    void PlayerCompletedLevel();
    void PlayerFaildLevel();
    void PlayerIsKilled();
    // Panels and buttons.
    void ActivateSpecificPanel(int index);
    void PauseButton();
    void RestartButton();
    void HomeButton();
    void NextButton();
    void RateUsButton();
    // Touch control sets and the jump hint.
    void CarControls();
    void NormalControls();
    void OffHelp();
    void ActivateLevelObjects();
    void MissionStatement();

    // The current level's record, or null when the table has none at m_CurrentLevel.
    Levels* CurrentLevel() const;
    // Kills still needed for the current level (never below 0).
    int KillsStillNeeded() const;
    // Opens an address in the desktop's browser; tests replace it to see the address.
    static std::function<void(const std::string&)>& UrlOpener();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<LevelManager>& t);

private:
    // The intro flight: full screen and unskippable; the level's first statement follows it.
    Routine PlayStreamingVideo(std::string url);
    void ApplyScreenAspect();
    void ReloadActiveScene();
    void ShowFootControls(bool onFoot);
    void SetStatementTexts();
    void ShowStatementPopup();
    static void SetShown(const Ref<GameObject>& o, bool shown);

    bool once = false;
    bool once1 = false;
    bool once2 = false;
    bool once3 = false;
    // Set once the level's objects are active and the player stands at the level's start: before
    // that the player is where the scene left him (on the ground, for a level that drops him).
    bool playerPlaced = false;
    InvokeHandle popupHide{};
};

} // namespace dz

/*
 * Runs a mission level from the scene's start to its outcome. OnCreate picks the level's record
 * from the stored number and hooks the soldiers' deaths, OnStart shows the on-foot panel, and a
 * delayed ActivateLevelObjects places the player and sets the level up for a drop or a ground
 * start. From then on reports from play set flags on the record or raise the kill count, and
 * OnUpdate reads both to show the next statement or to start the ending. The level number and the
 * current panel index are static, so they outlive a scene load and the next manager starts with
 * the old values until it sets its own.
 */
#include "game/flow/LevelManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Screen.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/OffScreenIndicator.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "engine/video/FullScreenVideo.h"
#include "game/Messages.h"
#include "game/flow/MainmenuManager.h"
#include "game/flow/ReloadCurrentLevelNew.h"
#include "game/flow/SoldierDeathHook.h"
#include "game/player/HealthControllerPlayer.h"
#include "game/player/PlayerController.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>

// Declared at global scope on purpose: inside namespace dz this would name a different variable
// from the C library's and fail to link.
extern char** environ;

namespace dz {

Ref<LevelManager> LevelManager::m_instance;
int LevelManager::m_CurrentLevel = 0;
// Survives a reload: after a failure it still reads 1, so the first ActivateSpecificPanel of the
// new scene switches off panel 1 before it shows the on-foot one.
int LevelManager::m_CurrentPanel = 0;

namespace {
const InputId kPause("Escape");
// Used twice: as the wait before a level's first statement and as the time a statement stays up.
constexpr double kStatementSeconds = 2.0;
constexpr double kLevelObjectsDelay = 0.3;
constexpr float kFlyFarClip = 700.0f;
constexpr float kGroundFarClip = 150.0f;
constexpr float kFlyGravity = 5.0f;
constexpr float kGroundGravity = 20.0f;
constexpr int kCompletionCash = 200;
constexpr int kCompletionGold = 2;
constexpr int kHomeScene = 0;

// OnUpdate passes through here every frame, so a text that already reads the same is not assigned
// again.
void SetText(const Ref<UIText>& text, const std::string& value) {
    if (UIText* t = text.Get(); t && t->text != value)
        t->text = value;
}

// Desktop: the system's URL opener, without waiting for the browser.
void OpenWithDesktop(const std::string& url) {
    // The address goes to the program as one argument with no shell between, so characters such as
    // ? and & in it need no quoting. The list must end in a null pointer.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns an error number rather than setting errno, so any result but 0 means
    // that nothing was started.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        Log::Error("LevelManager: could not start xdg-open for " + url);
}
} // namespace

void Levels::Reflect(TypeBuilder<Levels>& t) {
    DZ_FIELDS(t, Parashot, GetinCar, GoCity, GetHeli, EnemyKills, EnemyObj, MissionStatements, FlyAnimation,
              PlayerPos, DropPos);
}

// Returns a reference to the one shared function, so assigning to the result replaces the opener
// for the main menu too, whose own default forwards here. It may be set empty, which is why
// callers test it before the call.
std::function<void(const std::string&)>& LevelManager::UrlOpener() {
    static std::function<void(const std::string&)> opener = &OpenWithDesktop;
    return opener;
}

// The index comes from the store and may not fit this scene's table. Null stands for an index out
// of range as well as for an empty entry, so callers must test the result.
Levels* LevelManager::CurrentLevel() const {
    if (m_CurrentLevel < 0 || m_CurrentLevel >= static_cast<int>(m_levels.size()))
        return nullptr;
    return m_levels[static_cast<size_t>(m_CurrentLevel)].Get();
}

int LevelManager::KillsStillNeeded() const {
    const Levels* level = CurrentLevel();
    // With 5 kills required, 3 made leaves 2, and 6 made gives -1, which is raised to 0.
    return level ? std::max(0, level->EnemyKills - m_EnemiesKilled) : 0;
}

void LevelManager::SetShown(const Ref<GameObject>& o, bool shown) {
    if (GameObject* g = o.Get(); g && g->activeSelf() != shown)
        g->SetActive(shown);
}

void LevelManager::OnCreate() {
    // The first manager keeps the place; a second one does not take it over while the first is
    // alive.
    if (!m_instance)
        m_instance = Ref<LevelManager>(this);
    m_CurrentLevel = EngineStore().GetInt("SelectedLevel");
    if (!CurrentLevel()) {
        Log::Error(gameObject().Path() + ": LevelManager.m_levels has no level " +
                   std::to_string(m_CurrentLevel) + " (\"SelectedLevel\"); the table has " +
                   std::to_string(m_levels.size()));
    }
    // The hooks capture nothing and look the manager up at each call, so a soldier who dies when
    // there is no manager does nothing here instead of reaching a stale pointer.
    SoldierDeathHook::PlayerKilledAnEnemy() = [] {
        if (LevelManager* level = m_instance.Get())
            level->PlayerKilledAnEnemy();
    };
    SoldierDeathHook::RemoveFromIndicator() = [](Transform& target) {
        if (LevelManager* level = m_instance.Get())
            if (OffScreenIndicator* ind = level->OffScree.Get())
                ind->RemoveIndicator(target);
    };
    // A level with a flight gets its first statement from this routine. A ground level gets it
    // from ActivateLevelObjects, so the two do not both schedule it.
    if (const Levels* level = CurrentLevel(); level && level->FlyAnimation)
        StartRoutine(PlayStreamingVideo(movPath));
}

// The address is taken by value because the routine is suspended while the video plays: the copy
// lives in the coroutine's frame, where a reference could outlast what it refers to.
Routine LevelManager::PlayStreamingVideo(std::string url) {
    // The screen shows the video while the world stands still (headless it counts as played at
    // once), so this resumes only after its last frame.
    FullScreenVideo::Play(url);
    while (FullScreenVideo::Playing())
        co_await WaitFrame{};
    co_await WaitEndOfFrame{};
    co_await WaitEndOfFrame{};
    Invoke([this] { MissionStatement(); }, kStatementSeconds);
}

void LevelManager::OnDestroy() {
    // Only the registered manager clears the hooks; the end of another one must not cut off the
    // manager still in use.
    if (m_instance.Get() == this) {
        m_instance = Ref<LevelManager>();
        SoldierDeathHook::PlayerKilledAnEnemy() = nullptr;
        SoldierDeathHook::RemoveFromIndicator() = nullptr;
    }
}

void LevelManager::OnStart() {
    ActivateSpecificPanel(kPanelOnFoot);
    m_EnemiesKilled = 0;
    ApplyScreenAspect();
    // The count is reset and the panel shown at once, but the enemies, the player's place and the
    // clip distance follow 0.3 seconds later. Code that runs in between still sees the scene as it
    // was loaded.
    Invoke([this] { ActivateLevelObjects(); }, kLevelObjectsDelay);
}

void LevelManager::ApplyScreenAspect() {
    const Camera* main = Camera::Main(world());
    if (!main)
        return;
    const float aspect = main->Aspect();
    glm::vec2 reference{0.0f};
    // The comparison is exact, with no tolerance: an aspect of about 1.7786 (1366 by 768) matches
    // neither case, and the resolution and the canvas keep their settings.
    if (aspect == 16.0f / 9.0f)
        reference = {1152.0f, 648.0f};
    else if (aspect == 4.0f / 3.0f)
        reference = {800.0f, 600.0f};
    else
        return;
    // A device's full screen takes the layout's size; a desktop window stays as the player set it.
    if (Screen::FullScreen())
        Screen::SetResolution(static_cast<int>(reference.x), static_cast<int>(reference.y), true);
    // The canvas is found as the parent of the pause panel, so the panels are expected to sit
    // directly under it. If the panel, its parent or the canvas is absent, the layout stays as it
    // is.
    if (!m_LevelPanels.empty())
        if (GameObject* pause = m_LevelPanels[0].Get())
            if (GameObject* parent = pause->parent())
                if (Ref<Canvas> canvas = parent->GetComponent<Canvas>())
                    canvas->referenceResolution = reference;
}

void LevelManager::ActivateLevelObjects() {
    Levels* level = CurrentLevel();
    if (!level)
        return;
    SetShown(level->EnemyObj, true);
    GameObject* player = m_Player.Get();
    // The player is moved before playerPlaced is scheduled; the other way round, OnUpdate could
    // take the grounded state of the old place for a landing.
    if (player && level->PlayerPos)
        player->transform.SetPosition(level->PlayerPos->transform.position());
    // From the next frame on, once the player has moved from there and knows whether he stands.
    Invoke([this] { playerPlaced = true; }, 0.0f);
    Ref<PlayerController> controller = player ? player->GetComponent<PlayerController>() : nullptr;
    Camera* main = Camera::Main(world());
    // A drop starts high up, so it gets a far clip of 700 instead of 150 and a gravity of 5
    // instead of 20, a quarter of the ground value. Both branches set both numbers, so neither
    // depends on what the scene had.
    if (level->FlyAnimation) {
        if (main)
            main->farClipPlane = kFlyFarClip;
        if (controller)
            controller->gravity = kFlyGravity;
        if (m_Droplocation && level->DropPos)
            m_Droplocation->transform.SetPosition(level->DropPos->transform.position());
    } else {
        if (main)
            main->farClipPlane = kGroundFarClip;
        if (controller)
            controller->gravity = kGroundGravity;
        if (GameObject* drop = m_Droplocation.Get())
            world().Destroy(*drop);
        // Counted from here, so the first statement of a ground level comes about 2.3 seconds
        // after OnStart: 0.3 until this method and 2 more.
        Invoke([this] { MissionStatement(); }, kStatementSeconds);
    }
    if (OffScreenIndicator* ind = OffScree.Get())
        ind->BuildTargets();
    SetStatementTexts();
}

// The main menu's statements when the game came through the menu; a level started alone has its own.
void LevelManager::SetStatementTexts() {
    const std::vector<std::string>* menu = MainmenuManager::KeptStatements(world());
    // Needs no capture because m_CurrentLevel is static. Both lists are tested by the same rule: a
    // menu list of 3 entries has nothing for level 3, so the level's own list is tried, and if
    // that is too short as well the three texts keep what the scene gave them.
    auto has = [](const std::vector<std::string>& list) {
        return m_CurrentLevel >= 0 && m_CurrentLevel < static_cast<int>(list.size());
    };
    // The menu's, when it has one for this level; else the level's own.
    const std::vector<std::string>& statements = menu && has(*menu) ? *menu : LevelStatements;
    if (!has(statements))
        return;
    const std::string statement =
        MainmenuManager::WithLineBreaks(statements[static_cast<size_t>(m_CurrentLevel)]);
    SetText(PauseTextStatement, statement);
    SetText(FailTextStatement, statement);
    SetText(CompleteTextStatement, statement);
}

// Switches off the panel at the old index, then switches on the new one. The order matters when
// both are the same, since the panel must end up on. An index outside the list is stored all the
// same and shows nothing, so the old panel goes and none replaces it.
void LevelManager::ActivateSpecificPanel(int index) {
    auto panel = [this](int i) -> GameObject* {
        return i >= 0 && i < static_cast<int>(m_LevelPanels.size())
                   ? m_LevelPanels[static_cast<size_t>(i)].Get()
                   : nullptr;
    };
    if (GameObject* shown = panel(m_CurrentPanel))
        shown->SetActive(false);
    m_CurrentPanel = index;
    if (GameObject* next = panel(index))
        next->SetActive(true);
}

void LevelManager::ShowStatementPopup() {
    UIText* text = MissionPanel.Get();
    // The popup is the object that holds the text, so showing and hiding the parent takes its
    // background along.
    GameObject* popup = text ? text->gameObject().parent() : nullptr;
    if (!popup)
        return;
    popup->SetActive(true);
    // A statement can follow another before the first has gone. Shown at 1.0 and again at 2.5
    // seconds, the popup would be hidden at 3.0 by the first call; with that one cancelled it
    // stays until 4.5.
    CancelInvoke(popupHide);
    Ref<GameObject> shown(popup);
    popupHide = Invoke(
        [shown] {
            // The Ref is asked again when the time is up, as the popup may have gone by then.
            if (GameObject* p = shown.Get())
                p->SetActive(false);
        },
        kStatementSeconds);
}

// Shows the statement of the first objective not yet done, so the order of the tests is the order
// of the mission. Calling it twice at the same stage repeats the same statement. With all four
// done the popup still opens, with the text it had last.
void LevelManager::MissionStatement() {
    ShowStatementPopup();
    Levels* level = CurrentLevel();
    if (!level)
        return;
    auto statement = [level](size_t i) {
        // A record with fewer than four statements gives an empty text for the rest rather than
        // reading past the list.
        return i < level->MissionStatements.size()
                   ? MainmenuManager::WithLineBreaks(level->MissionStatements[i])
                   : std::string();
    };
    if (!level->Parashot) {
        SetText(MissionPanel, statement(0));
        // The hint is hung on the jump button and centred on its anchor, so it follows the button
        // wherever the layout puts it. OffHelp takes it away again.
        if (GameObject* hint = Anim.Get()) {
            if (GameObject* jump = JumpButton.Get())
                hint->SetParent(jump, false);
            if (Ref<UIRect> rect = hint->GetComponent<UIRect>())
                rect->anchoredPosition = glm::vec2(0.0f);
            hint->SetActive(true);
        }
        // The helicopter is hidden during the first step and comes back with the fourth, so it
        // can't be entered before its turn.
        SetShown(m_HeliObj, false);
    } else if (!level->GetinCar) {
        SetText(MissionPanel, statement(1));
    } else if (!level->GoCity) {
        SetText(MissionPanel, statement(2));
    } else if (!level->GetHeli) {
        SetText(MissionPanel, statement(3));
        SetShown(m_HeliObj, true);
        if (OffScreenIndicator* ind = OffScree.Get()) {
            // The arrows left over from the soldiers go first, so that the helicopter's is the one
            // that remains.
            ind->RemoveAll();
            // The way out: a helicopter marked as a target gets the one arrow left.
            if (GameObject* heli = m_HeliObj.Get())
                if (Ref<OffScreenTarget> target = heli->GetComponent<OffScreenTarget>())
                    ind->AddIndicator(*heli, target->kind);
        }
    }
}

// Refreshes the displays, then compares the record's flags with the kill count. Each once flag
// lets its step through a single time, because the conditions stay true for many frames after they
// are first met.
void LevelManager::OnUpdate() {
    Levels* level = CurrentLevel();
    GameObject* player = m_Player.Get();
    if (player) {
        if (Ref<HealthControllerPlayer> health = player->GetComponent<HealthControllerPlayer>();
            health && health->maximumHitPoints > 0.0f) {
            // The maximum is tested above to keep this from dividing by zero. The cast cuts off
            // the fraction: 50 of 150 points is 33.3 and shows as 33.
            const int percent = static_cast<int>(health->hitPoints / health->maximumHitPoints * 100.0f);
            SetText(PlayerHealth, std::to_string(percent));
        }
        if (Ref<PlayerController> controller = player->GetComponent<PlayerController>())
            m_OnGround = controller->grounded;
    }
    SetText(NeedToKill, std::to_string(KillsStillNeeded()));
    if (Input::GetKeyUp(kPause))
        PauseButton();
    if (level) {
        // The statement after landing: only once the player is at the level's start, or a drop
        // would have it shown (and used up) in the first frame, where the scene left him standing.
        if (m_OnGround && playerPlaced && !level->GetinCar && !once1) {
            MissionStatement();
            once1 = true;
        }
        // Skipped when the last required kill is made before the car is entered: GetinCar is then
        // set by the kill itself and the count is no longer below the number.
        if (level->GetinCar && m_EnemiesKilled < level->EnemyKills && !once2) {
            MissionStatement();
            once2 = true;
        }
        // Needs the count as well as the flag, so a PlayerKilledEnemies report that comes early
        // shows nothing until the kills are made.
        if (level->GoCity && m_EnemiesKilled >= level->EnemyKills && !once3) {
            once3 = true;
            MissionStatement();
        }
        // The flags stay set, so without the guard a new ReloadCurrentLevelNew would be added
        // every frame.
        if (level->AllDone() && !once) {
            m_Completed = true;
            gameObject().AddComponent<ReloadCurrentLevelNew>();
            once = true;
        }
    }
    // Repeated every frame while the flag is set, so a panel that another call brings up after a
    // failure is replaced again. Code that sets only m_Failed gets the panel as well.
    if (m_Failed)
        ActivateSpecificPanel(kPanelFailed);
}

void LevelManager::PlayerParashotOpen() {
    if (Levels* level = CurrentLevel())
        level->Parashot = true;
}
void LevelManager::PlayerInCar() {
    if (Levels* level = CurrentLevel())
        level->GetinCar = true;
}
void LevelManager::PlayerKilledEnemies() {
    if (Levels* level = CurrentLevel())
        level->GoCity = true;
}
void LevelManager::PlayerInHeli() {
    if (Levels* level = CurrentLevel())
        level->GetHeli = true;
}

void LevelManager::PlayerKilledAnEnemy() {
    ++m_EnemiesKilled;
    Levels* level = CurrentLevel();
    if (level && m_EnemiesKilled >= level->EnemyKills) {
        level->GoCity = true;
        // Killing the whole number on foot also counts as the car objective. Otherwise
        // MissionStatement would stop at the car and never reach the helicopter. With 5 required,
        // the fifth kill sets both flags.
        level->GetinCar = true;
    }
}

void LevelManager::PlayerCompletedLevel() {
    m_Completed = true;
    KeyValueStore& store = EngineStore();
    const int selected = store.GetInt("SelectedLevel");
    // Level 3 played with 3 unlocked stores 4 and pays 200 cash and 2 gold; a second call compares
    // 3 with 4 and pays nothing. The unlock is written before the money, so the test already fails
    // for any later call.
    if (selected >= store.GetInt("LevelUnlocked")) {
        store.SetInt("LevelUnlocked", static_cast<std::int64_t>(selected) + 1);
        store.SetInt("TotalCash", store.GetInt64("TotalCash") + kCompletionCash);
        store.SetInt("TotalGold", store.GetInt64("TotalGold") + kCompletionGold);
    }
    ActivateSpecificPanel(kPanelCompleted);
}

void LevelManager::PlayerFaildLevel() {
    m_Failed = true;
    ActivateSpecificPanel(kPanelFailed);
}

void LevelManager::PlayerIsKilled() {
    PlayerFaildLevel();
}

void LevelManager::PauseButton() {
    m_Paused = !m_Paused;
    auto panel = [this](int i) {
        return i < static_cast<int>(m_LevelPanels.size()) ? m_LevelPanels[static_cast<size_t>(i)].Get()
                                                          : nullptr;
    };
    if (m_Paused) {
        Time::SetTimeScale(0.0f);
        ActivateSpecificPanel(kPanelPause);
        // After a resume in a vehicle the index says on-foot while the vehicle panel is on beside
        // it. ActivateSpecificPanel switches off just the on-foot one, so the vehicle panel is
        // hidden here.
        if (GameObject* vehicle = panel(kPanelVehicle); vehicle && vehicle->activeSelf())
            vehicle->SetActive(false);
    } else {
        Time::SetTimeScale(1.0f);
        // A player object that is switched off is taken to mean that he is driving.
        const bool playerActive = m_Player && m_Player->activeSelf();
        ActivateSpecificPanel(kPanelOnFoot);
        if (GameObject* vehicle = panel(kPanelVehicle); vehicle && m_Player && !playerActive) {
            vehicle->SetActive(true);
            // The vehicle panel has its own stick, GAS and BRAKE: the on-foot panel's driving set
            // would lie on top of them (the on-foot panel itself stays for its pause button).
            SetShown(SteeringButton, false);
        }
    }
}

// The running scene again: by its index, or by its name when it was loaded by file (a scenario).
void LevelManager::ReloadActiveScene() {
    World& w = world();
    // A negative index marks a scene that has no place in the list of scenes.
    if (w.ActiveSceneIndex() >= 0)
        w.LoadScene(w.ActiveSceneIndex());
    else
        w.LoadScene(w.ActiveSceneName());
}

void LevelManager::RestartButton() {
    // A pause leaves the clock at 0, and OnStart does not set it back, so the scale is restored
    // before any load.
    Time::SetTimeScale(1.0f);
    ReloadActiveScene();
}

void LevelManager::HomeButton() {
    Time::SetTimeScale(1.0f);
    world().LoadScene(kHomeScene);
}

void LevelManager::NextButton() {
    Time::SetTimeScale(1.0f);
    KeyValueStore& store = EngineStore();
    // Stored before the reload, because the new scene's OnCreate reads the number from there.
    store.SetInt("SelectedLevel", store.GetInt64("SelectedLevel") + 1);
    ReloadActiveScene();
}

void LevelManager::RateUsButton() {
    if (UrlOpener())
        UrlOpener()(storeDetailsUrl + applicationId);
}

// Driving shows the steering and hides the eight on-foot controls; on foot the other way round.
void LevelManager::ShowFootControls(bool onFoot) {
    // Just the index changes, no panel is switched: the on-foot panel stays up while driving, and
    // its single controls are hidden below instead.
    m_CurrentPanel = onFoot ? kPanelOnFoot : kPanelVehicle;
    SetShown(SteeringButton, !onFoot);
    for (const Ref<GameObject>* b : {&JumpButton, &GrenadeButton, &MeleeButton, &FireButton, &CrouchButton,
                                     &JoystickButton, &AmmoTextother, &ZoomButton})
        SetShown(*b, onFoot);
}

void LevelManager::CarControls() {
    ShowFootControls(false);
}

void LevelManager::NormalControls() {
    ShowFootControls(true);
    // Out of the vehicle: a vehicle panel a resume showed while driving goes with it.
    if (kPanelVehicle < static_cast<int>(m_LevelPanels.size()))
        SetShown(m_LevelPanels[kPanelVehicle], false);
}

void LevelManager::OffHelp() {
    SetShown(Anim, false);
}

void LevelManager::Reflect(TypeBuilder<LevelManager>& t) {
    DZ_FIELDS(t, m_levels, m_Player, m_HeliObj, m_Droplocation, m_LevelPanels, m_Paused, m_Failed,
              m_Completed, m_OnGround, m_EnemiesKilled, Anim, JumpButton, GrenadeButton, MeleeButton,
              FireButton, ZoomButton, CrouchButton, JoystickButton, AmmoTextother, SteeringButton, OffScree,
              MissionPanel, movPath, PauseTextStatement, FailTextStatement, CompleteTextStatement,
              PlayerHealth, NeedToKill, LevelStatements, storeDetailsUrl, applicationId);
    // These belong to the class and not to an object, so they are registered apart from the fields
    // above.
    t.Static("m_CurrentLevel", &LevelManager::m_CurrentLevel);
    t.Static("m_CurrentPanel", &LevelManager::m_CurrentPanel);
    t.Message(msg::PlayerParashotOpen, &LevelManager::PlayerParashotOpen);
    t.Message(msg::OffHelp, &LevelManager::OffHelp);
    t.Operation("PlayerInCar", &LevelManager::PlayerInCar);
    t.Operation("PlayerKilledEnemies", &LevelManager::PlayerKilledEnemies);
    t.Operation("PlayerInHeli", &LevelManager::PlayerInHeli);
    t.Operation("PlayerKilledAnEnemy", &LevelManager::PlayerKilledAnEnemy);
    t.Operation("PlayerCompletedLevel", &LevelManager::PlayerCompletedLevel);
    t.Operation("PlayerFaildLevel", &LevelManager::PlayerFaildLevel);
    t.Operation("PlayerIsKilled", &LevelManager::PlayerIsKilled);
    t.Operation("ActivateSpecificPanel", &LevelManager::ActivateSpecificPanel);
    t.Message(msg::PauseButton, &LevelManager::PauseButton);
    t.Message(msg::RestartButton, &LevelManager::RestartButton);
    t.Message(msg::HomeButton, &LevelManager::HomeButton);
    t.Message(msg::NextButton, &LevelManager::NextButton);
    t.Message(msg::RateUsButton, &LevelManager::RateUsButton);
    t.Operation("CarControls", &LevelManager::CarControls);
    t.Operation("NormalControls", &LevelManager::NormalControls);
    t.Operation("ActivateLevelObjects", &LevelManager::ActivateLevelObjects);
    t.Operation("MissionStatement", &LevelManager::MissionStatement);
}

DZ_REGISTER_COMPONENT(Levels)
DZ_REGISTER_COMPONENT(LevelManager)

} // namespace dz

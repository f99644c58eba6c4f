/*
 * Drives the main menu: one panel shows at a time, and button messages move between the home,
 * mode, level, briefing, shop and settings panels. What the player picks goes into the key-value
 * store and not to the level directly: the chosen level, the guns owned, the gun selected, the
 * sound and the look sensitivity. The level scene reads the level number from there and pays its
 * rewards back into the same store, which OnUpdate turns into the cash and gold texts. The level
 * statements are the exception: OnStart copies them to an object that survives the scene load.
 */
#include "game/flow/MainmenuManager.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/UIControls.h"
#include "engine/ui/UIText.h"
#include "game/Messages.h"
#include "game/flow/LevelManager.h"

#include <algorithm>

namespace dz {

Ref<MainmenuManager> MainmenuManager::m_instance;

namespace {
constexpr float kFirstRunSound = 1.0f;
constexpr float kFirstRunSensitivity = 0.5f;

// The kept statements' object, found again when the menu comes back (Home from a level).
Ref<MenuStatements>& KeptStatementsObject() {
    // Made at the first call and shared from then on. Callers get a reference, so KeepStatements
    // can put a new object in its place.
    static Ref<MenuStatements> kept;
    return kept;
}

// The store key of a gun's ownership: index 2 gives "Gun2", and a value other than 0 means owned.
std::string GunKey(int index) {
    return "Gun" + std::to_string(index);
}

void SetText(const Ref<UIText>& text, const std::string& value) {
    if (UIText* t = text.Get(); t && t->text != value)
        t->text = value;
}
} // namespace

std::string MainmenuManager::WithLineBreaks(std::string s) {
    // Looks for a backslash followed by the letter n and puts one real line break in place of the
    // two. A match at position 4 is replaced there and the search goes on at 5, past the new
    // character.
    for (size_t at = s.find("\\n"); at != std::string::npos; at = s.find("\\n", at + 1))
        s.replace(at, 2, "\n");
    return s;
}

void MenuStatements::Reflect(TypeBuilder<MenuStatements>& t) {
    DZ_FIELDS(t, LevelStatements);
}

std::function<void()>& MainmenuManager::AdMediationInitialise() {
    // Empty until someone assigns it, hence the test in OnCreate: calling an empty std::function
    // throws.
    static std::function<void()> initialise;
    return initialise;
}

std::function<void(const std::string&)>& MainmenuManager::UrlOpener() {
    static std::function<void(const std::string&)> opener = [](const std::string& url) {
        // Looks up the level manager's opener at each call, so replacing that one changes the
        // menu's links too.
        if (LevelManager::UrlOpener())
            LevelManager::UrlOpener()(url);
    };
    return opener;
}

const std::vector<std::string>* MainmenuManager::KeptStatements(World& world) {
    MenuStatements* kept = KeptStatementsObject().Get();
    // Statements kept for another world are not handed out. The pointer leads into the kept
    // component and is good only as long as that lives; null tells the caller to use its own list.
    if (!kept || &kept->world() != &world)
        return nullptr;
    return &kept->LevelStatements;
}

void MainmenuManager::SetShown(const Ref<GameObject>& o, bool shown) {
    if (GameObject* g = o.Get(); g && g->activeSelf() != shown)
        g->SetActive(shown);
}

void MainmenuManager::OnCreate() {
    if (AdMediationInitialise())
        AdMediationInitialise()();
}

void MainmenuManager::OnStart() {
    // A level may have been left while its clock stood at 0.
    Time::SetTimeScale(1.0f);
    m_currentGun = 0;
    if (!m_instance)
        m_instance = Ref<MainmenuManager>(this);
    KeepStatements();
    ActivateSpecficPanel(kPanelHome);
    KeyValueStore& store = EngineStore();
    // The first-run values must be stored before the sliders and the volume read them below. The
    // first gun is given here, so the shop finds it owned and needs no price for it.
    if (store.GetInt("first") == 0) {
        store.SetInt("first", 1);
        store.SetFloat("Sound", kFirstRunSound);
        store.SetFloat("Senstivity", kFirstRunSensitivity);
        store.SetInt(GunKey(0), 1);
    }
    const float sound = store.GetFloat("Sound");
    if (UISlider* s = SoundSlid.Get())
        s->value = sound; // placed, not notified: the handler would write the same value back
    AudioEngine::Global().SetMasterVolume(sound);
    if (UISlider* s = SenstivitySlide.Get())
        s->value = store.GetFloat("Senstivity");
}

void MainmenuManager::OnDestroy() {
    if (m_instance.Get() == this)
        m_instance = Ref<MainmenuManager>();
}

// A copy on an object that outlives the scene: the level reads it after the menu has gone.
void MainmenuManager::KeepStatements() {
    Ref<MenuStatements>& kept = KeptStatementsObject();
    // The holder is made once for each world. Later visits to the menu find it and just refresh
    // the copy, so holders do not pile up with every return from a level.
    if (!kept || &kept->world() != &world()) {
        GameObject& holder = world().CreateObject("MenuStatements");
        world().KeepOnSceneLoad(holder);
        kept = Ref<MenuStatements>(holder.AddComponent<MenuStatements>());
    }
    kept->LevelStatements = LevelStatements;
}

void MainmenuManager::OnUpdate() {
    // Read every frame (a level or a purchase may have changed them); the texts change only
    // with the amounts.
    KeyValueStore& store = EngineStore();
    if (const int cash = store.GetInt("TotalCash"); cash != shownCash) {
        shownCash = cash;
        SetText(TotalCash, std::to_string(cash));
    }
    if (const int gold = store.GetInt("TotalGold"); gold != shownGold) {
        shownGold = gold;
        SetText(TotalGold, std::to_string(gold));
    }
}

// Hides the old panel before showing the new one, so asking for the panel already up leaves it on.
// An index outside the list is still stored, and no panel shows.
void MainmenuManager::ActivateSpecficPanel(int index) {
    auto panel = [this](int i) -> GameObject* {
        return i >= 0 && i < static_cast<int>(MainmenuPanels.size())
                   ? MainmenuPanels[static_cast<size_t>(i)].Get()
                   : nullptr;
    };
    if (GameObject* shown = panel(m_currentpanel))
        shown->SetActive(false);
    m_currentpanel = index;
    if (GameObject* next = panel(index))
        next->SetActive(true);
}

void MainmenuManager::MainMenuPlayButton() {
    ActivateSpecficPanel(kPanelMode);
}

void MainmenuManager::TopBarHomeBtn() {
    ActivateSpecficPanel(kPanelHome);
}

void MainmenuManager::TopBarGunsBtn() {
    ActivateSpecficPanel(kPanelShop);
    // The shop opens on the first gun whatever was viewed before. The gun is switched first, then
    // the select or buy button is fitted to it.
    Gunactivation(0);
    CheckGunisLockOrUnlock(0);
}

void MainmenuManager::TopBarSettingBtn() {
    ActivateSpecficPanel(kPanelSettings);
}

void MainmenuManager::TopBarRateUsBtn() {
    if (UrlOpener())
        UrlOpener()(storeDetailsUrl + applicationId);
}

void MainmenuManager::TopBarBackBtn() {
    // Settings and the shop can be opened from more than one place and go straight home. The
    // others go back by one number, so the panel constants must keep the order in which the player
    // meets the panels.
    if (m_currentpanel == kPanelSettings || m_currentpanel == kPanelShop)
        ActivateSpecficPanel(kPanelHome);
    else if (m_currentpanel != kPanelHome)
        ActivateSpecficPanel(m_currentpanel - 1);
    else
        world().RequestQuit();
}

void MainmenuManager::ModeCompaignButton() {
    ActivateSpecficPanel(kPanelLevels);
    LevelLockUnlockFunction();
}

void MainmenuManager::ModeSettingButton() {
    ActivateSpecficPanel(kPanelSettings);
}

void MainmenuManager::ModeGunsButton() {
    TopBarGunsBtn();
}

void MainmenuManager::LevelLockUnlockFunction() {
    GameObject* list = LevelObj.Get();
    if (!list)
        return;
    // PlayerCompletedLevel raises this number. With 2 stored and six children in the list, the
    // loop visits 1 to 4, opens 1 and 2 and leaves 3 and 4 as the scene has them. It only ever
    // opens entries; nothing here locks one again.
    const int unlocked = EngineStore().GetInt("LevelUnlocked");
    // The first child (level 0, always open) and the last (the list's closing entry) are left alone.
    for (int i = 1; i <= list->childCount() - 2; ++i) {
        if (unlocked < i)
            continue;
        GameObject* button = list->GetChild(i);
        if (Ref<UIButton> b = button->GetComponent<UIButton>())
            b->interactable = true;
        // The lock picture has to be the button's first child.
        if (GameObject* lock = button->GetChild(0))
            lock->SetActive(false);
    }
}

void MainmenuManager::SpecficLevelBtn(int LevelIndex) {
    // Stored at once, whether or not the texts below are found; the level reads it after the scene
    // change.
    EngineStore().SetInt("SelectedLevel", LevelIndex);
    GameObject* list = LevelObj.Get();
    if (GameObject* button = list && LevelIndex >= 0 ? list->GetChild(LevelIndex) : nullptr)
        SetText(MissionText, button->name);
    // The object name of the list's entry serves as the title, while the objective comes from the
    // statements by the same index. A missing entry is logged and the briefing still opens with
    // the previous objective text.
    if (LevelIndex >= 0 && LevelIndex < static_cast<int>(LevelStatements.size()))
        SetText(MissionObjectiveText, WithLineBreaks(LevelStatements[static_cast<size_t>(LevelIndex)]));
    else
        Log::Error(gameObject().Path() + ": MainmenuManager.LevelStatements has no entry " +
                   std::to_string(LevelIndex) + " (it has " + std::to_string(LevelStatements.size()) + ")");
    ActivateSpecficPanel(kPanelBriefing);
}

void MainmenuManager::StatementPlayBtn() {
    ActivateSpecficPanel(kPanelLoading);
    world().LoadSceneAsync(kLevelScene);
}

// Makes the gun at the index the current one, which SelectionOfGun and BuyingOfGun then act on.
// The old one is hidden first, so naming the current gun again leaves it visible. The bounds are
// tested for each list, as the guns and their status objects may differ in number.
void MainmenuManager::Gunactivation(int index) {
    auto show = [](const std::vector<Ref<GameObject>>& list, int i, bool shown) {
        if (i >= 0 && i < static_cast<int>(list.size()))
            SetShown(list[static_cast<size_t>(i)], shown);
    };
    show(Guns, m_currentGun, false);
    show(GunsStatus, m_currentGun, false);
    m_currentGun = index;
    show(Guns, index, true);
    show(GunsStatus, index, true);
}

void MainmenuManager::NextButton() {
    // At least 1, so that an empty list stays at index 0. With three guns, next goes from 2 to 0
    // and previous from 0 to 2; with none, previous would otherwise end at -1.
    const int count = std::max(1, static_cast<int>(Guns.size()));
    const int index = m_currentGun + 1 >= count ? 0 : m_currentGun + 1;
    Gunactivation(index);
    CheckGunisLockOrUnlock(index);
}

void MainmenuManager::PreButton() {
    const int count = std::max(1, static_cast<int>(Guns.size()));
    const int index = m_currentGun - 1 < 0 ? count - 1 : m_currentGun - 1;
    Gunactivation(index);
    CheckGunisLockOrUnlock(index);
}

// Exactly one of the two buttons is left on, according to the stored ownership.
void MainmenuManager::CheckGunisLockOrUnlock(int index) {
    if (EngineStore().GetInt(GunKey(index)) != 0) {
        SetShown(SelectGunButton, true);
        SetShown(BuyGunButton, false);
        return;
    }
    SetShown(BuyGunButton, true);
    // Index 0 has no price to show. For an index outside the table the button keeps the label it
    // had.
    if (index >= 1 && index < kGunCount)
        if (GameObject* buy = BuyGunButton.Get())
            if (GameObject* label = buy->GetChild(0))
                if (Ref<UIText> text = label->GetComponent<UIText>())
                    SetText(text, kGunPrices[static_cast<size_t>(index)].label);
    SetShown(SelectGunButton, false);
}

void MainmenuManager::SelectionOfGun() {
    // Does not test the ownership itself: the select button shows only for an owned gun, and
    // BuyingOfGun comes here after recording the purchase.
    EngineStore().SetInt("SelectedWeapon", m_currentGun);
    ActivateSpecficPanel(kPanelMode);
}

void MainmenuManager::BuyingOfGun() {
    const int index = m_currentGun;
    if (index < 1 || index >= kGunCount)
        return;
    KeyValueStore& store = EngineStore();
    const std::string key = GunKey(index);
    if (store.GetInt(key) != 0)
        return; // owned already: nothing to pay for
    const GunPrice& price = kGunPrices[static_cast<size_t>(index)];
    // A price above 0 in cash is paid in cash, anything else in gold, so a gun costs one currency
    // and never both.
    const char* currency = price.cash > 0 ? "TotalCash" : "TotalGold";
    const std::int64_t cost = price.cash > 0 ? price.cash : price.gold;
    const std::int64_t have = store.GetInt64(currency);
    // Having exactly the price is enough: 500 against a cost of 500 buys the gun and leaves 0.
    // With less, nothing is written and the panel stays.
    if (have < cost)
        return;
    // The gun is recorded first: a game killed between the two writes keeps the gun and the
    // money rather than losing the money without the gun.
    if (!store.SetInt(key, 1))
        return;
    store.SetInt(currency, have - cost);
    SelectionOfGun();
}

void MainmenuManager::ShowRewardedVideo() {}

void MainmenuManager::OnSoundChange() {
    if (!SoundSlid)
        return;
    EngineStore().SetFloat("Sound", SoundSlid->value);
    // The volume is set from the stored value, the same one OnStart applies, so what is heard now
    // matches the next start.
    AudioEngine::Global().SetMasterVolume(EngineStore().GetFloat("Sound"));
}

void MainmenuManager::OnSenstivityChange() {
    // Only stored here; nothing in the menu itself uses the look rate.
    if (SenstivitySlide)
        EngineStore().SetFloat("Senstivity", SenstivitySlide->value);
}

void MainmenuManager::Reflect(TypeBuilder<MainmenuManager>& t) {
    DZ_FIELDS(t, MainmenuPanels, m_currentpanel, m_currentGun, TotalCash, TotalGold, LevelObj,
              LevelStatements, MissionText, MissionObjectiveText, SoundSlid, SenstivitySlide, Guns,
              GunsStatus, SelectGunButton, BuyGunButton, storeDetailsUrl, applicationId);
    t.Message(msg::MainMenuPlayButton, &MainmenuManager::MainMenuPlayButton);
    t.Message(msg::TopBarHomeBtn, &MainmenuManager::TopBarHomeBtn);
    t.Message(msg::TopBarGunsBtn, &MainmenuManager::TopBarGunsBtn);
    t.Message(msg::TopBarSettingBtn, &MainmenuManager::TopBarSettingBtn);
    t.Message(msg::TopBarRateUsBtn, &MainmenuManager::TopBarRateUsBtn);
    t.Message(msg::TopBarBackBtn, &MainmenuManager::TopBarBackBtn);
    t.Message(msg::ModeCompaignButton, &MainmenuManager::ModeCompaignButton);
    t.Message(msg::ModeSettingButton, &MainmenuManager::ModeSettingButton);
    t.Message(msg::ModeGunsButton, &MainmenuManager::ModeGunsButton);
    // Unlike the other button messages this one carries a number, the level's index.
    t.Message(msg::SpecficLevelBtn, &MainmenuManager::SpecficLevelBtn);
    t.Message(msg::StatementPlayBtn, &MainmenuManager::StatementPlayBtn);
    t.Message(msg::NextButton, &MainmenuManager::NextButton);
    t.Message(msg::PreButton, &MainmenuManager::PreButton);
    t.Message(msg::SelectionOfGun, &MainmenuManager::SelectionOfGun);
    t.Message(msg::BuyingOfGun, &MainmenuManager::BuyingOfGun);
    t.Message(msg::ShowRewardedVideo, &MainmenuManager::ShowRewardedVideo);
    t.Message(msg::OnSoundChange, &MainmenuManager::OnSoundChange);
    t.Message(msg::OnSenstivityChange, &MainmenuManager::OnSenstivityChange);
    t.Operation("ActivateSpecficPanel", &MainmenuManager::ActivateSpecficPanel);
    t.Operation("Gunactivation", &MainmenuManager::Gunactivation);
    t.Operation("CheckGunisLockOrUnlock", &MainmenuManager::CheckGunisLockOrUnlock);
    t.Operation("LevelLockUnlockFunction", &MainmenuManager::LevelLockUnlockFunction);
}

DZ_REGISTER_COMPONENT(MainmenuManager)
DZ_REGISTER_COMPONENT(MenuStatements)

} // namespace dz

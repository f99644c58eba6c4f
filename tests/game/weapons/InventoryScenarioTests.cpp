// The player's inventory on the range through the real runner: slot keys, "Select Next Weapon"
// and the wheel, the gadget slot, pickups, buy points and ammunition, drops and their pushes, and
// the menu's gun at the start. The rig starts with the assault rifle (weaponList 3, byBullet: 90
// rounds in reserve) in slot 0 and the pistol (1, byClip: 6 magazines) in slot 1; by frame 100 both
// level-start draws are over.

#include "tests/game/flow/MissionScenario.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <string>

namespace dz::test {
namespace {

const std::string kInv = "Player/MouseControl/kickGO/CameraHolder/MainCamera/Inventory";
const std::string kHolder = "Player/MouseControl/kickGO/CameraHolder/WeaponCamera/kickGO2/WeaponHolder/";
const std::string kRifle = kHolder + "AssaultRifleHolder/AssaultRifle";
const std::string kPistol = kHolder + "PistolHolder/Pistol";
const std::string kRifleEntry = kHolder + "AssaultRifleHolder";
constexpr int kSettled = 100;
constexpr float kEye = 1.778f; // the main camera's height above the range floor

json Range(int frames, const json& store = json::object()) {
    return {{"scene", "data/scenes/range.json"},
            {"frames", frames},
            {"store", store},
            {"spawn", json::array()},
            {"timeline", json::array()},
            {"trace", json::array({"sound", "log", "object"})}};
}

// A pickup or buy point held still right in front of the eye, within the look ray's 2 units.
void SpawnInView(json& s, const std::string& tpl, const std::string& name, float centreY, float z,
                 const json& fields = json::object()) {
    json f = fields;
    s["spawn"].push_back({{"template", tpl},
                          {"name", name},
                          {"position", {0, kEye - centreY, z}},
                          {"rotation", {0, 0, 0}},
                          {"fields", f}});
}
void Lying(json& s, const std::string& tpl, float centreY) {
    SpawnInView(s, tpl, "Lying", centreY, 0.9f, {{"Rigidbody.isKinematic", true}});
}
void Money(json& s, int frame, float points) {
    Set(s, frame, "ScoreManager", "ManagerScore", "currentScore", points);
    Set(s, frame, "ScoreManager", "ManagerScore", "tempScore", points);
}
void ProbeInv(json& s, int frame, const std::string& field) {
    Probe(s, frame, kInv, "WeaponsPlayer", field);
}
std::string SlotPath(const ScenarioOutput& out, int frame, int slot) {
    const json& v = out.Probe(frame, kInv, "WeaponsPlayer", "weaponsInUse");
    return v.is_array() && v.size() > static_cast<size_t>(slot) && v[slot].is_string()
               ? v[slot].get<std::string>()
               : "";
}
int Int(const ScenarioOutput& out, int frame, const std::string& field) {
    return static_cast<int>(out.Number(frame, kInv, "WeaponsPlayer", field));
}
bool Flag(const ScenarioOutput& out, int frame, const std::string& field) {
    return out.Probe(frame, kInv, "WeaponsPlayer", field) == true;
}
int ErrorSounds(const ScenarioOutput& out) {
    int n = 0;
    for (const auto& [frame, volume] : out.Sounds("empty_click"))
        n += volume == 0.1f ? 1 : 0;
    return n;
}

// Two slots: key 3 and the key of the chosen slot do nothing; 2 switches after the rifle's 0.5 s
// put-away; "Select Next Weapon" from slot 1 wraps to 0.
TEST(Inventory, TwoSlotsKeysAndNextWrap) {
    json s = Range(330);
    At(s, kSettled, "press", json::array({"3"}));
    At(s, kSettled + 2, "press", json::array({"1"}));
    for (int f : {kSettled, kSettled + 2})
        for (const char* field : {"weaponToSelect", "switching"})
            ProbeInv(s, f, field);
    At(s, 110, "press", json::array({"2"}));
    ProbeInv(s, 110, "switching");
    ProbeInv(s, 139, "currentWeapon");
    ProbeInv(s, 140, "currentWeapon"); // 110 + 0.5 s
    Probe(s, 140, kPistol, "ScriptWeapon", "bulletsLeft");
    At(s, 250, "press", json::array({"Tab"}));
    ProbeInv(s, 250, "weaponToSelect");
    ProbeInv(s, 250, "switching");
    ProbeInv(s, 280, "currentWeapon");
    const ScenarioOutput out = RunMission(s, "inventory-two-slots");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    for (int f : {kSettled, kSettled + 2}) {
        EXPECT_EQ(Int(out, f, "weaponToSelect"), 0) << "frame " << f;
        EXPECT_FALSE(Flag(out, f, "switching")) << "frame " << f;
    }
    EXPECT_TRUE(Flag(out, 110, "switching"));
    EXPECT_EQ(Int(out, 139, "currentWeapon"), 0) << "still putting the rifle away";
    EXPECT_EQ(Int(out, 140, "currentWeapon"), 1);
    EXPECT_EQ(Int(out, 250, "weaponToSelect"), 0) << "next from the last slot wraps to the first";
    EXPECT_TRUE(Flag(out, 250, "switching"));
    EXPECT_EQ(Int(out, 280, "currentWeapon"), 0);
}

// A third slot (the gadget's; the level has no gadget controller, so its draw ends the switch at
// once): next from slot 1 goes to 2 in mode 2, which draws no gun; the wheel down from 0 goes to 2.
TEST(Inventory, ThreeSlotsNextAndWheelReachTheGadgetSlot) {
    for (const bool wheel : {false, true}) {
        json s = Range(260);
        Set(s, 0, kInv, "WeaponsPlayer", "weaponsInUse",
            json::array({nullptr, nullptr, kHolder + "SniperRifleHolder"}));
        int from = kSettled;
        if (!wheel) {
            At(s, kSettled, "press", json::array({"2"}));
            from = 200; // the pistol is drawn by then
            At(s, from, "press", json::array({"Tab"}));
        } else {
            At(s, from, "axis", {{"Mouse ScrollWheel", -0.1}});
            At(s, from + 1, "axis", {{"Mouse ScrollWheel", 0.0}});
        }
        ProbeInv(s, from, "weaponToSelect");
        ProbeInv(s, from + 31, "currentWeapon");
        ProbeInv(s, from + 31, "switching");
        Probe(s, from + 31, kHolder + "SniperRifleHolder", "WeaponListNew", "selected");
        Probe(s, from + 31, kHolder + "SniperRifleHolder/SniperRifle", "ScriptWeapon", "gunActive");
        const ScenarioOutput out = RunMission(s, wheel ? "inventory-wheel" : "inventory-next-gadget");
        ASSERT_EQ(out.exitCode, 0) << out.error;
        EXPECT_EQ(Int(out, from, "weaponToSelect"), 2) << (wheel ? "wheel" : "next");
        EXPECT_EQ(Int(out, from + 31, "currentWeapon"), 2);
        EXPECT_FALSE(Flag(out, from + 31, "switching")) << "the inventory can switch on";
        EXPECT_EQ(out.Probe(from + 31, kHolder + "SniperRifleHolder", "WeaponListNew", "selected"), false);
        EXPECT_EQ(
            out.Probe(from + 31, kHolder + "SniperRifleHolder/SniperRifle", "ScriptWeapon", "gunActive"),
            false);
    }
}

// Held, "Select Next Weapon" starts a switch in every frame whose gate is open: the inventory sees
// the state the frame before left (it runs before the weapons), so after every frame that ends with
// no switch under way and switching allowed, the next frame must have started one.
TEST(Inventory, HoldingNextCyclesAtTheFirstAllowedFrame) {
    json s = Range(520);
    At(s, kSettled, "hold", json::array({"Select Next Weapon"}));
    s["timeline"].push_back(
        {{"frames", {kSettled - 1, 519}},
         {"probe",
          {{{"path", kInv}, {"component", "WeaponsPlayer"}, {"field", "switching"}},
           {{"path", kInv}, {"component", "WeaponsPlayer"}, {"field", "canSwitch"}},
           {{"path", kInv}, {"component", "WeaponsPlayer"}, {"field", "weaponToSelect"}}}}});
    const ScenarioOutput out = RunMission(s, "inventory-hold-next");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    int switches = 0, waited = 0;
    for (int f = kSettled; f < 520; ++f) {
        const bool open = !Flag(out, f - 1, "switching") && Flag(out, f - 1, "canSwitch");
        const bool started = Int(out, f, "weaponToSelect") != Int(out, f - 1, "weaponToSelect");
        EXPECT_EQ(started, open) << "frame " << f;
        switches += started ? 1 : 0;
        waited += open ? 0 : 1;
    }
    EXPECT_GE(switches, 4) << "rifle and pistol in turn";
    EXPECT_GT(waited, 4 * 30) << "each switch waited for the put-away and the draw";
}

// Buying the sniper rifle at the locker: at exactly its price it is bought (the rifle in hand
// drops without a push and its entry is free again), a point less is refused with the error sound.
TEST(Inventory, BuyingAtExactlyTheScoreSucceedsAPointLessIsRefused) {
    for (const float money : {600.0f, 599.0f}) {
        json s = Range(kSettled + 40);
        SpawnInView(s, "GunLocker", "Locker", 0.0f, 1.5f);
        Money(s, kSettled - 5, money);
        At(s, kSettled, "press", json::array({"E"}));
        ProbeInv(s, kSettled, "weaponsInUse");
        Probe(s, kSettled, "ScoreManager", "ManagerScore", "currentScore");
        Probe(s, kSettled, kRifleEntry, "WeaponListNew", "inUse");
        const bool bought = money >= 600.0f;
        if (bought)
            Probe(s, kSettled + 10, "AssaultRiflePickup", "Rigidbody", "velocity");
        const ScenarioOutput out = RunMission(s, "inventory-buy");
        ASSERT_EQ(out.exitCode, 0) << out.error;
        EXPECT_EQ(SlotPath(out, kSettled, 0), bought ? kHolder + "SniperRifleHolder" : kRifleEntry) << money;
        EXPECT_FLOAT_EQ(out.Number(kSettled, "ScoreManager", "ManagerScore", "currentScore"),
                        bought ? 0.0f : money);
        EXPECT_EQ(out.Probe(kSettled, kRifleEntry, "WeaponListNew", "inUse"), !bought);
        EXPECT_EQ(ErrorSounds(out), bought ? 0 : 1);
        if (bought) {
            const json& v = out.Probe(kSettled + 10, "AssaultRiflePickup", "Rigidbody", "velocity");
            ASSERT_TRUE(v.is_array());
            EXPECT_LT(glm::length(glm::vec3(v[0].get<float>(), 0, v[2].get<float>())), 0.5f) << "no push";
        }
    }
}

// A special buy point sells sentry-gun units at its price; key 4 takes the placer out (a unit
// spent, the gun put away). No item of this level can place a turret yet, so after the put-away
// the unit and the gun come back.
TEST(Inventory, SentryUnitsBoughtAndThePlacerHandsBack) {
    json s = Range(kSettled + 80);
    SpawnInView(s, "GunLocker", "Locker", 0.0f, 1.5f, {{"InfoBuyWeapon.special", true}});
    Set(s, 0, kInv, "WeaponsPlayer", "special", json::array({"Armoury"}));
    Money(s, kSettled - 5, 600.0f);
    At(s, kSettled, "press", json::array({"E"}));
    ProbeInv(s, kSettled, "sentrygunUnits");
    ProbeInv(s, kSettled, "weaponsInUse");
    Probe(s, kSettled, "ScoreManager", "ManagerScore", "currentScore");
    At(s, kSettled + 10, "press", json::array({"4"}));
    for (int f : {kSettled + 10, kSettled + 45})
        for (const char* field : {"specialSelected", "sentrygunUnits", "switching"})
            ProbeInv(s, f, field);
    Probe(s, kSettled + 45, kRifleEntry, "WeaponListNew", "selected");
    const ScenarioOutput out = RunMission(s, "inventory-sentry");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(Int(out, kSettled, "sentrygunUnits"), 1);
    EXPECT_EQ(SlotPath(out, kSettled, 0), kRifleEntry) << "no gun bought";
    EXPECT_FLOAT_EQ(out.Number(kSettled, "ScoreManager", "ManagerScore", "currentScore"), 0.0f);
    EXPECT_TRUE(Flag(out, kSettled + 10, "specialSelected"));
    EXPECT_EQ(Int(out, kSettled + 10, "sentrygunUnits"), 0);
    EXPECT_TRUE(Flag(out, kSettled + 10, "switching"));
    EXPECT_FALSE(Flag(out, kSettled + 45, "specialSelected"));
    EXPECT_EQ(Int(out, kSettled + 45, "sentrygunUnits"), 1);
    EXPECT_FALSE(Flag(out, kSettled + 45, "switching"));
    EXPECT_EQ(out.Probe(kSettled + 45, kRifleEntry, "WeaponListNew", "selected"), true);
}

// Ammunition at the box: with the reserve at 299 it is sold (and may pass 300), at 300 refused;
// a byBullet rifle's reserve counts rounds (+30 rounds), a byClip pistol's magazines (+30).
TEST(Inventory, AmmunitionByReserveAndByUnit) {
    struct Case {
        const char* name;
        bool pistol;
        int reserve; // -1: as the gun starts
        int expected;
        bool refused;
    };
    const Case cases[] = {
        {"rifle at 299", false, 299, 329, false},
        {"rifle at 300", false, 300, 300, true},
        {"rifle rounds", false, -1, 120, false},
        {"pistol magazines", true, -1, 36, false},
    };
    for (const Case& c : cases) {
        json s = Range(260);
        const std::string gun = c.pistol ? kPistol : kRifle;
        json box = json::object();
        if (c.pistol)
            box = {{"InfoBuyWeapon.weaponName", "Pistol"}, {"InfoBuyWeapon.weaponIndex", 1}};
        SpawnInView(s, "AmmoBox", "Box", 0.0f, 1.2f, box);
        Money(s, 200, 100.0f);
        if (c.pistol)
            At(s, kSettled, "press", json::array({"2"}));
        if (c.reserve >= 0)
            Set(s, 200, gun, "ScriptWeapon", "numberOfClips", c.reserve);
        At(s, 210, "press", json::array({"E"}));
        Probe(s, 210, gun, "ScriptWeapon", "numberOfClips");
        Probe(s, 210, "ScoreManager", "ManagerScore", "currentScore");
        const ScenarioOutput out = RunMission(s, "inventory-ammo");
        ASSERT_EQ(out.exitCode, 0) << out.error;
        EXPECT_EQ(out.Number(210, gun, "ScriptWeapon", "numberOfClips"), c.expected) << c.name;
        EXPECT_FLOAT_EQ(out.Number(210, "ScoreManager", "ManagerScore", "currentScore"),
                        c.refused ? 100.0f : 75.0f)
            << c.name;
        EXPECT_EQ(ErrorSounds(out), c.refused ? 1 : 0) << c.name;
    }
}

// A pickup of a gun already carried says so and E leaves it lying; another gun is taken, the
// pickup goes, and the gun in hand is thrown out with the strong push.
TEST(Inventory, PickupsTheCarriedOneIsRefusedAnotherIsTakenAndTheOldThrown) {
    struct Case {
        const char* tpl;
        float centreY;
        std::string text;
        bool taken;
    };
    const Case cases[] = {
        {"AssaultRiflePickup", -0.035f, "Assault Rifle is already equipped", false},
        {"SubmachineGunPickup", -0.039f, "<size=8>SMG</size>", true},
    };
    for (const Case& c : cases) {
        json s = Range(kSettled + 20);
        Lying(s, c.tpl, c.centreY);
        Probe(s, kSettled - 1, "HUD/WeaponInfo", "UIText", "text");
        At(s, kSettled, "press", json::array({"E"}));
        ProbeInv(s, kSettled, "weaponsInUse");
        if (c.taken)
            Probe(s, kSettled + 6, "AssaultRiflePickup", "Rigidbody", "velocity");
        const ScenarioOutput out = RunMission(s, "inventory-pickup");
        ASSERT_EQ(out.exitCode, 0) << out.error;
        EXPECT_EQ(Text(out, kSettled - 1, "HUD/WeaponInfo"), c.text);
        EXPECT_EQ(SlotPath(out, kSettled, 0), c.taken ? kHolder + "SubmachineGunHolder" : kRifleEntry)
            << c.tpl;
        EXPECT_EQ(out.CountEvents("destroyed", "Lying"), c.taken ? 1 : 0) << "the pickup taken goes";
        if (c.taken) {
            const json& v = out.Probe(kSettled + 6, "AssaultRiflePickup", "Rigidbody", "velocity");
            ASSERT_TRUE(v.is_array());
            EXPECT_GT(v[2].get<float>(), 3.0f) << "thrown forward";
            EXPECT_GT(v[1].get<float>(), 0.5f) << "and up";
        }
    }
}

// F drops the drawn gun with the strong push and leaves empty hands drawn in its slot; F on empty
// hands does nothing.
TEST(Inventory, DropLeavesEmptyHands) {
    json s = Range(kSettled + 80);
    At(s, kSettled, "press", json::array({"F"}));
    ProbeInv(s, kSettled, "weaponsInUse");
    Probe(s, kSettled + 6, "AssaultRiflePickup", "Rigidbody", "velocity");
    Probe(s, kSettled, kRifleEntry, "WeaponListNew", "inUse");
    Probe(s, kSettled, kHolder + "EmptyHands", "WeaponListNew", "selected");
    At(s, kSettled + 60, "press", json::array({"F"}));
    ProbeInv(s, kSettled + 60, "switching");
    const ScenarioOutput out = RunMission(s, "inventory-drop");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(SlotPath(out, kSettled, 0), kHolder + "EmptyHands");
    EXPECT_EQ(out.Probe(kSettled, kRifleEntry, "WeaponListNew", "inUse"), false);
    EXPECT_EQ(out.Probe(kSettled, kHolder + "EmptyHands", "WeaponListNew", "selected"), true);
    EXPECT_GT(out.Axis(kSettled + 6, "AssaultRiflePickup", "Rigidbody", "velocity", 2), 3.0f);
    EXPECT_FALSE(Flag(out, kSettled + 60, "switching")) << "nothing to drop";
}

// The menu's gun: "SelectedWeapon" picks GunsIndexs' entry for slot 0 (absent = gun 0, the
// assault rifle); a stored number beyond the table is logged and gun 0 drawn.
TEST(Inventory, TheMenusGunGoesIntoTheFirstSlot) {
    struct Case {
        json store;
        std::string slot0;
        bool logged;
    };
    const Case cases[] = {
        {json::object(), kRifleEntry, false},
        {{{"SelectedWeapon", 4}}, kHolder + "SniperRifleHolder", false},
        {{{"SelectedWeapon", 99}}, kRifleEntry, true},
    };
    for (const Case& c : cases) {
        json s = Range(3, c.store);
        ProbeInv(s, 2, "weaponsInUse");
        ProbeInv(s, 2, "selectWepSlot1");
        const ScenarioOutput out = RunMission(s, "inventory-menu-gun");
        ASSERT_EQ(out.exitCode, 0) << out.error;
        EXPECT_EQ(SlotPath(out, 2, 0), c.slot0) << c.store.dump();
        EXPECT_EQ(SlotPath(out, 2, 1), kHolder + "PistolHolder");
        int errors = 0;
        for (const json& e : out.events)
            errors += e.value("event", "") == "log" &&
                      e.value("text", "").find("SelectedWeapon 99") != std::string::npos;
        EXPECT_EQ(errors, c.logged ? 1 : 0) << c.store.dump();
    }
}

// Sprinting turns the drawn rifle's holder to its sprint pose and tells the rifle, which then
// cannot fire; letting go settles it back and gives the trigger back.
TEST(Inventory, SprintPoseAndRunningOnTheDrawnWeapon) {
    json s = Range(kSettled + 160);
    // Past the bench, in the open lane between the 10-unit targets.
    Set(s, 0, "Player", "Transform", "position", json::array({1.75, 1.1, 3}));
    At(s, kSettled, "hold", json::array({"Sprint"}));
    At(s, kSettled, "axis", {{"Vertical", 1.0}});
    At(s, kSettled + 60, "release", json::array({"Sprint"}));
    At(s, kSettled + 60, "axis", {{"Vertical", 0.0}});
    for (int f : {kSettled + 50, kSettled + 150}) {
        Probe(s, f, kRifleEntry, "ControllerWeapon", "runStatus");
        Probe(s, f, kRifleEntry, "Transform", "localPosition");
        Probe(s, f, kRifle, "ScriptWeapon", "inRun");
        Probe(s, f, kRifle, "ScriptWeapon", "canFire");
    }
    const ScenarioOutput out = RunMission(s, "inventory-sprint");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const int run = kSettled + 50, rest = kSettled + 150;
    EXPECT_EQ(out.Probe(run, kRifleEntry, "ControllerWeapon", "runStatus"), true);
    EXPECT_EQ(out.Probe(run, kRifle, "ScriptWeapon", "inRun"), true);
    EXPECT_EQ(out.Probe(run, kRifle, "ScriptWeapon", "canFire"), false);
    EXPECT_NEAR(out.Axis(run, kRifleEntry, "Transform", "localPosition", 0), 0.08f, 0.01f); // moveTo
    EXPECT_EQ(out.Probe(rest, kRifle, "ScriptWeapon", "inRun"), false);
    EXPECT_EQ(out.Probe(rest, kRifle, "ScriptWeapon", "canFire"), true);
    EXPECT_NEAR(out.Axis(rest, kRifleEntry, "Transform", "localPosition", 0), 0.0f, 0.01f);
}

// Prone and crawling, the holder turns the rifle aside toward the crawl pose and the rifle counts
// as running (no fire); lying still it settles back and the trigger returns.
TEST(Inventory, CrawlPoseWhileProne) {
    json s = Range(kSettled + 260);
    Set(s, 0, "Player", "Transform", "position", json::array({1.75, 1.1, 3}));
    At(s, kSettled, "press", json::array({"GoProne"}));
    At(s, kSettled + 60, "axis", {{"Vertical", 1.0}});
    At(s, kSettled + 160, "axis", {{"Vertical", 0.0}});
    for (int f : {kSettled + 150, kSettled + 255}) {
        Probe(s, f, "Player", "PlayerController", "state");
        Probe(s, f, kRifleEntry, "Transform", "localPosition");
        Probe(s, f, kRifle, "ScriptWeapon", "inRun");
        Probe(s, f, kRifle, "ScriptWeapon", "canFire");
    }
    const ScenarioOutput out = RunMission(s, "inventory-crawl");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const int crawl = kSettled + 150, still = kSettled + 255;
    EXPECT_EQ(out.Number(crawl, "Player", "PlayerController", "state"), 2.0f);
    // Eased by 2 x frame time a frame: after about 90 frames of crawling 95% of the way there.
    EXPECT_GT(out.Axis(crawl, kRifleEntry, "Transform", "localPosition", 0), 0.45f);
    EXPECT_LE(out.Axis(crawl, kRifleEntry, "Transform", "localPosition", 0), 0.5f);
    EXPECT_LT(out.Axis(crawl, kRifleEntry, "Transform", "localPosition", 1), -0.1f);
    EXPECT_EQ(out.Probe(crawl, kRifle, "ScriptWeapon", "inRun"), true);
    EXPECT_EQ(out.Probe(crawl, kRifle, "ScriptWeapon", "canFire"), false);
    EXPECT_EQ(out.Number(still, "Player", "PlayerController", "state"), 2.0f);
    EXPECT_NEAR(out.Axis(still, kRifleEntry, "Transform", "localPosition", 0), 0.0f, 0.02f);
    EXPECT_EQ(out.Probe(still, kRifle, "ScriptWeapon", "inRun"), false);
    EXPECT_EQ(out.Probe(still, kRifle, "ScriptWeapon", "canFire"), true);
}

} // namespace
} // namespace dz::test

namespace dz::test {
namespace {

// The range played as a whole on input alone (the player teleported between the stations): a
// head shot on the 10-unit target earns 50, R reloads the rifle, 2 draws the pistol, Q stabs, F
// drops the pistol, E takes the SMG off the bench, 1 draws the rifle again and E at the
// ammunition box buys 30 rounds with the score. Nothing logs an error on the way.
TEST(Inventory, TheRangePlayedAsAWhole) {
    const std::string camera = "Player/MouseControl/kickGO/CameraHolder/MainCamera";
    json s = Range(1060);
    At(s, 100, "axis", {{"Mouse Y", -0.2}}); // the view onto the target's head
    At(s, 101, "axis", {{"Mouse Y", 0.0}});
    At(s, 110, "hold", json::array({"Fire1"}));
    At(s, 200, "release", json::array({"Fire1"}));
    At(s, 220, "press", json::array({"R"}));
    At(s, 420, "press", json::array({"2"}));
    At(s, 520, "press", json::array({"Q"}));
    At(s, 600, "press", json::array({"F"}));
    // At the bench in front of the SMG, looking down at it.
    Set(s, 700, "Player", "Transform", "position", json::array({-2.25, 1.1, 1.2}));
    Set(s, 700, camera, "MouseLookNew", "rotationY", -43);
    At(s, 760, "press", json::array({"E"}));
    At(s, 800, "press", json::array({"1"}));
    // In front of the ammunition box, looking down at its lid.
    Set(s, 900, "Player", "Transform", "position", json::array({-6.3, 1.1, 0.2}));
    Set(s, 900, camera, "MouseLookNew", "rotationY", -50);
    At(s, 1000, "press", json::array({"E"}));
    for (int f : {399, 450, 521, 650, 761, 850, 999, 1000}) {
        ProbeInv(s, f, "weaponsInUse");
        ProbeInv(s, f, "currentWeapon");
        Probe(s, f, "ScoreManager", "ManagerScore", "currentScore");
        Probe(s, f, kRifle, "ScriptWeapon", "bulletsLeft");
        Probe(s, f, kRifle, "ScriptWeapon", "numberOfClips");
    }
    Probe(s, 219, kRifle, "ScriptWeapon", "bulletsLeft");
    Probe(s, 521, kPistol, "ScriptWeapon", "knifeOrGrenade");
    Probe(s, 650, "PistolPickup", "Transform", "position");
    Probe(s, 999, "HUD/WeaponInfo", "UIText", "text");
    Probe(s, 1000, "Armoury/GunLocker", "GameObject", "active");
    s["trace"].push_back("message");
    const ScenarioOutput out = RunMission(s, "inventory-range");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const std::string smg = kHolder + "SubmachineGunHolder";
    EXPECT_FLOAT_EQ(out.Number(399, "ScoreManager", "ManagerScore", "currentScore"), 50.0f) << "a head shot";
    EXPECT_LT(out.Number(219, kRifle, "ScriptWeapon", "bulletsLeft"), 30.0f);
    // The reload moved rounds from the reserve: 30 in the magazine, the rest of the 120 behind it.
    const float magazine = out.Number(399, kRifle, "ScriptWeapon", "bulletsLeft");
    EXPECT_EQ(magazine, 30.0f);
    EXPECT_EQ(out.Number(399, kRifle, "ScriptWeapon", "numberOfClips") + magazine,
              out.Number(219, kRifle, "ScriptWeapon", "bulletsLeft") + 90.0f);
    EXPECT_EQ(Int(out, 450, "currentWeapon"), 1);
    int stabs = 0;
    for (const json& e : out.events)
        stabs += e.value("event", "") == "message" && e.value("message", "") == "KnifeAttack" &&
                 e.value("receivers", 0) == 1;
    EXPECT_EQ(stabs, 1);
    EXPECT_EQ(out.Probe(521, kPistol, "ScriptWeapon", "knifeOrGrenade"), true) << "the pistol lent its hands";
    EXPECT_EQ(SlotPath(out, 650, 1), kHolder + "EmptyHands");
    EXPECT_GT(out.Axis(650, "PistolPickup", "Transform", "position", 2), 1.0f) << "thrown ahead";
    EXPECT_EQ(SlotPath(out, 761, 1), smg);
    EXPECT_EQ(out.CountEvents("destroyed", "Armoury/SubmachineGunPickup"), 1);
    EXPECT_EQ(out.Probe(1000, "Armoury/GunLocker", "GameObject", "active"), true) << "only the pickup went";
    EXPECT_EQ(Int(out, 850, "currentWeapon"), 0);
    EXPECT_EQ(Text(out, 999, "HUD/WeaponInfo"), "Assault Rifle \n [ Price = 25 ] ");
    const float reserve = out.Number(999, kRifle, "ScriptWeapon", "numberOfClips");
    EXPECT_EQ(out.Number(1000, kRifle, "ScriptWeapon", "numberOfClips"), reserve + 30.0f);
    EXPECT_FLOAT_EQ(out.Number(1000, "ScoreManager", "ManagerScore", "currentScore"), 25.0f);
    for (const json& e : out.events)
        EXPECT_FALSE(e.value("event", "") == "log" && e.value("level", "") == "error") << e.dump();
}

} // namespace
} // namespace dz::test

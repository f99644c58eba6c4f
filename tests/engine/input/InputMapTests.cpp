/*
 * Checks that the input map knows each name in the tables below, and that loading or overriding it
 * from JSON does not lose one. ExpectEveryName walks those tables for the defaults, the data file
 * and maps that went through bad or missing input. Whole maps are compared through ToJson, which
 * also catches a change in a field that no single check names. A LogCapture is set up before the
 * call under test, so that its messages can be counted or searched.
 */
#include "engine/core/Log.h"
#include "engine/input/InputMap.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

namespace dz {
namespace {

// Every input name the game reads: axes, named buttons, keys read directly, and the on-screen
// controls the level's control sets switch on and off.
const char* const kAxes[] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"};
const char* const kButtons[] = {
    "Fire1", "Fire2", "Jump", "Crouch", "GoProne", "Sprint", "Select Next Weapon"};
// Some keys appear in two spellings, such as LeftShift and Left Shift, because the lookup has to
// accept both.
const char* const kKeys[] = {"Space",
                             "W",
                             "S",
                             "R",
                             "Q",
                             "G",
                             "H",
                             "1",
                             "2",
                             "3",
                             "4",
                             "F",
                             "E",
                             "X",
                             "Z",
                             "LeftShift",
                             "Left Shift",
                             "LeftControl",
                             "Left Control",
                             "Escape",
                             "Mouse0",
                             "Mouse1",
                             "Mouse2"};
// On-screen buttons and sticks are looked up by different functions, so a name has to stand in the
// table of its own kind.
const char* const kTouchControls[] = {
    "JumpButton",   "GrenadeButton", "MeleeButton", "FireButton",  "ZoomButton",  "CrouchButton", "UseButton",
    "ReloadButton", "ProneButton",   "Slot1Button", "Slot2Button", "Slot3Button", "PauseButton"};
const char* const kTouchSticks[] = {"Joystick", "Steering", "Look"};

// Without the variable the path is relative, so the tests must then run from the directory that
// holds data/.
std::string Root() {
    const char* r = std::getenv("DROPZONE_ROOT");
    return r ? r : ".";
}

// An index below 0 counts as a missing name. EXPECT is used rather than ASSERT so that one run
// reports each missing name, not just the first.
void ExpectEveryName(const InputMap& m) {
    for (const char* a : kAxes)
        EXPECT_GE(m.AxisIndex(a), 0) << a;
    for (const char* b : kButtons)
        EXPECT_GE(m.ButtonIndex(b), 0) << b;
    for (const char* k : kKeys)
        EXPECT_TRUE(KeyFromName(k).has_value()) << k;
    for (const char* t : kTouchControls)
        EXPECT_GE(m.TouchControlIndex(t), 0) << t;
    for (const char* s : kTouchSticks)
        EXPECT_GE(m.TouchStickIndex(s), 0) << s;
}

TEST(InputMap, DefaultsAndDataFileHoldEveryNameTheGameReads) {
    ExpectEveryName(InputMap::Defaults());
    LogCapture log;
    InputMap fromFile = InputMap::Load(Root() + "/data/input.json");
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0) << "data/input.json has problems";
    ExpectEveryName(fromFile);
    // The shipped file and the built-in defaults describe the same map.
    EXPECT_EQ(fromFile.ToJson(), InputMap::Defaults().ToJson());
}

TEST(InputMap, PadAndTouchControlsRaiseTheKeysTheGameReadsDirectly) {
    InputMap m = InputMap::Defaults();
    // Dereferences the lookup result, so key must be a name that KeyFromName knows.
    auto raises = [&](const RaiseDef& r, const char* key) {
        for (KeyCode k : r.keys)
            if (k == *KeyFromName(key))
                return true;
        return false;
    };
    struct Case {
        const char* touch;
        const char* key;
    };
    for (Case c : {Case{"JumpButton", "Space"}, Case{"ReloadButton", "R"}, Case{"MeleeButton", "Q"},
                   Case{"GrenadeButton", "G"}, Case{"UseButton", "E"}, Case{"PauseButton", "Escape"},
                   Case{"ZoomButton", "Mouse1"}})
        EXPECT_TRUE(raises(m.TouchControls()[m.TouchControlIndex(c.touch)], c.key))
            << c.touch << " → " << c.key;
    // Returns a reference into m. For an unknown name it records a failure and hands back the
    // first control, so the caller still has something valid to refer to; that needs a list that
    // is not empty.
    auto pad = [&](const char* name) -> const RaiseDef& {
        for (const RaiseDef& r : m.PadControls())
            if (r.name == name)
                return r;
        ADD_FAILURE() << "no pad control " << name;
        return m.PadControls().front();
    };
    EXPECT_TRUE(raises(pad("A"), "Space"));
    EXPECT_TRUE(raises(pad("X"), "R"));
    EXPECT_TRUE(raises(pad("RightShoulder"), "Q"));
    EXPECT_TRUE(raises(pad("LeftShoulder"), "G"));
    EXPECT_TRUE(raises(pad("DPadUp"), "E"));
    EXPECT_TRUE(raises(pad("Start"), "Escape"));
}

TEST(InputMap, KeyNamesIgnoreCaseAndSpacesAndMeanPositions) {
    EXPECT_EQ(KeyFromName("Left Shift"), KeyFromName("leftshift"));
    EXPECT_EQ(KeyFromName("LeftControl"), KeyFromName("Left Ctrl"));
    EXPECT_EQ(KeyFromName("Mouse1"), MouseKey(1));
    EXPECT_EQ(KeyFromName("space"), KeyFromName("Space"));
    EXPECT_FALSE(KeyFromName("NoSuchKey").has_value());
    // Names are scancodes: "W" is the key above "S", which on AZERTY prints Z.
    EXPECT_EQ(*KeyFromName("W"), 26); // SDL_SCANCODE_W
    // Goes from name to code to name to code and compares the codes, not the text, since KeyName
    // may spell a key differently from the name looked up, as with Left Ctrl and LeftControl.
    for (const char* n : {"Space", "LeftShift", "Mouse0", "W", "Escape", "1", "LeftControl", "BackQuote"})
        EXPECT_EQ(KeyFromName(KeyName(*KeyFromName(n))), KeyFromName(n)) << n;
    EXPECT_EQ(PadElementFromName("dpup"), PadElementFromName("DPadUp"));
    EXPECT_EQ(PadElementFromName("RightTrigger"), kPadRightTriggerElement);
}

TEST(InputMap, BadEntriesAreNamedAndKeepTheirDefaults) {
    using nlohmann::json;
    // Each document holds one broken entry. The logged text is searched for directly after the
    // file name and a colon, so it has to begin with the path of the entry.
    struct Case {
        json doc;
        const char* logged; // fragment of the error line
        const char* entry;  // which default must survive
    };
    // Some cases mix good parts with the bad one. In the first, D is a valid key beside the
    // unknown Dee, yet the axis must keep its defaults as a whole and not end up with D alone.
    const Case cases[] = {
        {json::parse(R"({"axes": {"Horizontal": {"keys": {"positive": ["D", "Dee"]}}}})"),
         "axes.Horizontal.keys.positive[1]: unknown key 'Dee'", "Horizontal"},
        {json::parse(R"({"axes": {"Vertical": {"keys": {"positive": ["W"], "sensitivity": -1}}}})"),
         "axes.Vertical.keys.sensitivity", "Vertical"},
        {json::parse(R"({"axes": {"Mouse X": {"mouse": {"axis": "Q"}}}})"), "axes.Mouse X.mouse.axis",
         "Mouse X"},
        {json::parse(R"({"axes": {"Mouse Y": {"mouse": {"axis": "Y"}, "speed": 2}}})"),
         "axes.Mouse Y.speed: unknown field", "Mouse Y"},
        {json::parse(R"({"axes": {"Horizontal": {"pad": {"axis": "LeftX", "deadZone": 1.5}}}})"),
         "axes.Horizontal.pad.deadZone", "Horizontal"},
        {json::parse(R"({"buttons": {"Fire1": ["Mouse9"]}})"), "buttons.Fire1[0]: unknown key 'Mouse9'",
         "Fire1"},
        {json::parse(R"({"buttons": {"Jump": 5}})"), "buttons.Jump", "Jump"},
        {json::parse(R"({"pad": {"Triangle": {"keys": ["R"]}}})"), "pad.Triangle", "Fire1"},
        {json::parse(R"({"touch": {"JumpButton": {"keys": ["Spacebar"]}}})"), "touch.JumpButton.keys[0]",
         "JumpButton"},
    };
    const json defaults = InputMap::Defaults().ToJson();
    for (const Case& c : cases) {
        // A fresh capture and a fresh map for each case keep one case's error out of the next
        // one's count of exactly 1.
        LogCapture log;
        InputMap m = InputMap::Defaults();
        m.Apply(c.doc, "data/input.json");
        EXPECT_TRUE(log.Contains(std::string("data/input.json: ") + c.logged)) << c.doc.dump();
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.doc.dump();
        EXPECT_EQ(m.ToJson(), defaults) << "a bad entry changed the map: " << c.doc.dump();
        ExpectEveryName(m);
    }
}

TEST(InputMap, GoodEntriesReplaceAndExtendTheDefaults) {
    LogCapture log;
    InputMap m = InputMap::Defaults();
    // BrakeButton refers to Brake, which is itself new in this document, so the touch entry has to
    // find buttons added by the same Apply and not just the built-in ones.
    m.Apply(nlohmann::json::parse(R"({
        "buttons": {"Jump": ["J"], "Brake": ["B"]},
        "axes": {"Throttle": {"keys": {"positive": ["T"], "negative": ["Y"], "sensitivity": 5}}},
        "touch": {"BrakeButton": {"buttons": ["Brake"]}}
    })"),
            "test.json");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    ASSERT_GE(m.ButtonIndex("Brake"), 0);
    // A given list replaces the old one instead of adding to it: Jump is left with J alone.
    EXPECT_EQ(m.Buttons()[m.ButtonIndex("Jump")].keys, std::vector<KeyCode>{*KeyFromName("J")});
    ASSERT_GE(m.AxisIndex("Throttle"), 0);
    EXPECT_FLOAT_EQ(m.Axes()[m.AxisIndex("Throttle")].keys[0].sensitivity, 5.0f);
    // The touch control holds button positions, not names, so the name from the document must have
    // been resolved to the index that ButtonIndex gives.
    EXPECT_EQ(m.TouchControls()[m.TouchControlIndex("BrakeButton")].buttonIndices,
              std::vector<int>{m.ButtonIndex("Brake")});
}

TEST(InputMap, UnreadableFilesFallBackToTheDefaults) {
    const std::string path = ::testing::TempDir() + "dz_input_broken.json";
    // The unnamed stream is destroyed at the end of this statement, so the text is written out and
    // the file closed before Load opens it.
    std::ofstream(path) << "{ \"axes\": [ oops";
    LogCapture log;
    InputMap m = InputMap::Load(path);
    EXPECT_TRUE(log.Contains(path + ":1:"));
    EXPECT_EQ(m.ToJson(), InputMap::Defaults().ToJson());
    // The same capture is still running; the .absent suffix in the searched text keeps this
    // message apart from the parse error above.
    InputMap missing = InputMap::Load(path + ".absent");
    EXPECT_TRUE(log.Contains(".absent: no such file; using the built-in input defaults"));
    ExpectEveryName(missing);
    std::remove(path.c_str());
}

} // namespace
} // namespace dz

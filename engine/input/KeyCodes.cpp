/*
 * Translates between the names of keys, mouse buttons and pad controls and the integer codes the
 * input code indexes by. Keys and mouse buttons go through two tables, name to code and code to
 * name, built together on first use and only read afterwards. Pad elements and axes are few, so
 * their names are searched in fixed arrays whose order is the code itself. Every look-up by name
 * first passes through NormalizeInputName, and the key table stores its names in that same form,
 * so both sides must keep using it.
 */
#include "engine/input/KeyCodes.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>

#include <array>
#include <cctype>
#include <string>
#include <unordered_map>

namespace dz {
namespace {

// Scancodes are used as key codes unchanged, so mouse buttons can start at 512 only while SDL's
// range ends there; otherwise the two would overlap or leave a gap.
static_assert(SDL_NUM_SCANCODES == kMouseKeyBase, "key space assumes 512 scancodes");
static_assert(SDL_CONTROLLER_BUTTON_MAX == kPadButtonCount, "pad element table out of step with SDL");

// Our own spellings where SDL's are terse or missing; SDL's names ("Left Ctrl", "Return") work too.
// `canonical` names are the ones KeyName gives back.
struct Alias {
    const char* name;
    SDL_Scancode code;
    bool canonical;
};
// Several rows may name one code, as BackQuote and Tilde do, but at most one of them should be
// canonical: the later canonical row would overwrite the earlier in the names table. Where no row
// is canonical, as for UpArrow, KeyName keeps SDL's own name.
constexpr Alias kKeyAliases[] = {
    {"LeftControl", SDL_SCANCODE_LCTRL, true},
    {"RightControl", SDL_SCANCODE_RCTRL, true},
    {"LeftCommand", SDL_SCANCODE_LGUI, false},
    {"RightCommand", SDL_SCANCODE_RGUI, false},
    {"LeftSuper", SDL_SCANCODE_LGUI, false},
    {"RightSuper", SDL_SCANCODE_RGUI, false},
    {"Enter", SDL_SCANCODE_RETURN, false},
    {"Esc", SDL_SCANCODE_ESCAPE, false},
    {"UpArrow", SDL_SCANCODE_UP, false},
    {"DownArrow", SDL_SCANCODE_DOWN, false},
    {"LeftArrow", SDL_SCANCODE_LEFT, false},
    {"RightArrow", SDL_SCANCODE_RIGHT, false},
    {"BackQuote", SDL_SCANCODE_GRAVE, true},
    {"Tilde", SDL_SCANCODE_GRAVE, false},
    {"Minus", SDL_SCANCODE_MINUS, true},
    {"Equals", SDL_SCANCODE_EQUALS, true},
    {"Comma", SDL_SCANCODE_COMMA, true},
    {"Period", SDL_SCANCODE_PERIOD, true},
    {"Slash", SDL_SCANCODE_SLASH, true},
    {"Backslash", SDL_SCANCODE_BACKSLASH, true},
    {"Semicolon", SDL_SCANCODE_SEMICOLON, true},
    {"Quote", SDL_SCANCODE_APOSTROPHE, true},
    {"LeftBracket", SDL_SCANCODE_LEFTBRACKET, true},
    {"RightBracket", SDL_SCANCODE_RIGHTBRACKET, true},
    {"Alpha0", SDL_SCANCODE_0, false},
    {"Alpha1", SDL_SCANCODE_1, false},
    {"Alpha2", SDL_SCANCODE_2, false},
    {"Alpha3", SDL_SCANCODE_3, false},
    {"Alpha4", SDL_SCANCODE_4, false},
    {"Alpha5", SDL_SCANCODE_5, false},
    {"Alpha6", SDL_SCANCODE_6, false},
    {"Alpha7", SDL_SCANCODE_7, false},
    {"Alpha8", SDL_SCANCODE_8, false},
    {"Alpha9", SDL_SCANCODE_9, false},
};

// The position is the element index: SDL's button values first, then the two triggers at 21 and
// 22. The array's size is fixed by its type, so a forgotten name would still compile and leave a
// null pointer at the end.
constexpr std::array<const char*, kPadElementCount> kPadElementNames = {"A",
                                                                        "B",
                                                                        "X",
                                                                        "Y",
                                                                        "Back",
                                                                        "Guide",
                                                                        "Start",
                                                                        "LeftStick",
                                                                        "RightStick",
                                                                        "LeftShoulder",
                                                                        "RightShoulder",
                                                                        "DPadUp",
                                                                        "DPadDown",
                                                                        "DPadLeft",
                                                                        "DPadRight",
                                                                        "Misc1",
                                                                        "Paddle1",
                                                                        "Paddle2",
                                                                        "Paddle3",
                                                                        "Paddle4",
                                                                        "Touchpad",
                                                                        "LeftTrigger",
                                                                        "RightTrigger"};

// In the order of the PadAxis enumerators, because the index is cast to and from that type.
constexpr std::array<const char*, kPadAxisCount> kPadAxisNames = {"LeftX",  "LeftY",       "RightX",
                                                                  "RightY", "LeftTrigger", "RightTrigger"};

// Keeps the case, unlike NormalizeInputName, since the result is shown: "Left Shift" becomes
// "LeftShift".
std::string WithoutSpaces(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ')
            out.push_back(c);
    return out;
}

struct KeyTables {
    std::unordered_map<std::string, KeyCode> byName;
    std::array<std::string, kKeyCount> names;

    // The order of the steps decides who wins a shared name: SDL's names go in first, then aliases
    // and mouse buttons overwrite them.
    KeyTables() {
        // Starts at 1 because scancode 0 is SDL's unknown key.
        for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
            const char* n = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
            if (n == nullptr || n[0] == '\0')
                continue;
            names[sc] = WithoutSpaces(n);
            // Does nothing when the name is already there, so the lowest scancode keeps a name
            // that two keys share.
            byName.emplace(NormalizeInputName(n), static_cast<KeyCode>(sc));
        }
        for (const Alias& a : kKeyAliases)
            byName[NormalizeInputName(a.name)] = static_cast<KeyCode>(a.code);
        // Runs after the SDL loop so that a canonical alias replaces the name stored there, for
        // example "BackQuote" for the grave key.
        for (const Alias& a : kKeyAliases)
            if (a.canonical)
                names[a.code] = a.name;
        for (int b = 0; b < kMouseButtonCount; ++b) {
            names[kMouseKeyBase + b] = "Mouse" + std::to_string(b);
            byName[NormalizeInputName(names[kMouseKeyBase + b])] = MouseKey(b);
        }
        // Extra spellings for look-up only; KeyName still answers "Mouse0" for the left button.
        // They are written already normalized, as they go into the table directly.
        byName["mouseleft"] = MouseKey(0);
        byName["mouseright"] = MouseKey(1);
        byName["mousemiddle"] = MouseKey(2);
    }
};

// Built at the first call, which C++ guarantees happens once even when threads race for it.
const KeyTables& Keys() {
    static const KeyTables tables;
    return tables;
}

} // namespace

std::string NormalizeInputName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    // Underscores go as well as spaces, so "Left_Shift" and "left shift" both give "leftshift".
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (char c : name)
        if (c != ' ' && c != '_')
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

std::optional<KeyCode> KeyFromName(std::string_view name) {
    const KeyTables& t = Keys();
    auto it = t.byName.find(NormalizeInputName(name));
    if (it == t.byName.end())
        return std::nullopt;
    return it->second;
}

// Codes from 520 up give "?", while a code in range that has no name gives its number, such as
// "Scancode500" for an unnamed 500.
std::string KeyName(KeyCode code) {
    if (code >= kKeyCount)
        return "?";
    const std::string& n = Keys().names[code];
    return n.empty() ? "Scancode" + std::to_string(code) : n;
}

std::optional<int> PadElementFromName(std::string_view name) {
    std::string n = NormalizeInputName(name);
    for (int i = 0; i < kPadElementCount; ++i)
        if (NormalizeInputName(kPadElementNames[i]) == n)
            return i;
    // SDL's own spellings ("dpup", "leftshoulder").
    SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(n.c_str());
    // SDL's button value is the element index as it stands, because the element list begins with
    // SDL's buttons in SDL's order.
    if (b != SDL_CONTROLLER_BUTTON_INVALID)
        return static_cast<int>(b);
    return std::nullopt;
}

std::string PadElementName(int element) {
    if (element < 0 || element >= kPadElementCount)
        return "?";
    return kPadElementNames[element];
}

std::optional<PadAxis> PadAxisFromName(std::string_view name) {
    std::string n = NormalizeInputName(name);
    for (int i = 0; i < kPadAxisCount; ++i)
        if (NormalizeInputName(kPadAxisNames[i]) == n)
            return static_cast<PadAxis>(i);
    return std::nullopt;
}

// Indexes without a range check, so the axis must be one of the six enumerators.
const char* PadAxisName(PadAxis axis) {
    return kPadAxisNames[static_cast<int>(axis)];
}

} // namespace dz

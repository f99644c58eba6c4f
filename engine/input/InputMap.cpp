/*
 * Reads the input bindings from JSON laid over a set of defaults, writes them back out, and keeps
 * the name-to-index tables the input system looks things up in. Load takes the defaults and hands
 * the parsed document to Apply, which walks the four sections and has a parser build a complete
 * definition before Upsert puts it in its list. A parser that finds a bad value throws EntryError,
 * and Apply catches it per entry, so the definition already in the list stays. Reindex has to run
 * after the lists change, because the lookups, the touch stick numbers and the raised button
 * indices are all derived from them.
 */
#include "engine/input/InputMap.h"

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace dz {
namespace {

using nlohmann::json;

// A bad value inside one entry; `where` is the path below the entry ("keys.positive[1]").
struct EntryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throwing leaves the parser before its result reaches Upsert, so a half-read entry never gets
// into the map. The text starts with the path, which the catch in Apply appends to the section and
// entry name.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw EntryError(where + ": " + what);
}

KeyCode ParseKey(const json& j, const std::string& where) {
    if (!j.is_string())
        Fail(where, "expected a key name");
    auto k = KeyFromName(j.get<std::string>());
    if (!k)
        Fail(where, "unknown key '" + j.get<std::string>() + "'");
    return *k;
}

// A lone name and a list give the same result: "Space" reads like ["Space"]. An empty list is
// accepted and means no keys, which is how a file can unbind something. One bad name rejects the
// whole list.
std::vector<KeyCode> ParseKeys(const json& j, const std::string& where) {
    std::vector<KeyCode> out;
    if (j.is_string()) {
        out.push_back(ParseKey(j, where));
        return out;
    }
    if (!j.is_array())
        Fail(where, "expected a key name or a list of them");
    for (size_t i = 0; i < j.size(); ++i)
        out.push_back(ParseKey(j[i], where + "[" + std::to_string(i) + "]"));
    return out;
}

// Unlike ParseKeys this takes no bare string. Whether the names exist is not checked here; Apply
// does that at the end, once the buttons are known.
std::vector<std::string> ParseNames(const json& j, const std::string& where) {
    std::vector<std::string> out;
    if (!j.is_array())
        Fail(where, "expected a list of names");
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_string() || j[i].get<std::string>().empty())
            Fail(where + "[" + std::to_string(i) + "]", "expected a name");
        out.push_back(j[i].get<std::string>());
    }
    return out;
}

// A missing field gives the fallback, but a present one must be valid: it is rejected, not
// clamped. With `positive` set, 0 is refused; without it, 0 passes and negative numbers are
// refused.
float ParseNumber(const json& obj, const char* field, float fallback, const std::string& where,
                  bool positive) {
    auto it = obj.find(field);
    if (it == obj.end())
        return fallback;
    if (!it->is_number())
        Fail(where + "." + field, "expected a number");
    float v = 0;
    if (!JsonFloat(*it, v) || (positive && v <= 0.0f) || (!positive && v < 0.0f))
        Fail(where + "." + field,
             "expected a finite number " + std::string(positive ? "above 0" : "of 0 or more"));
    return v;
}

bool ParseBool(const json& obj, const char* field, bool fallback, const std::string& where) {
    auto it = obj.find(field);
    if (it == obj.end())
        return fallback;
    if (!it->is_boolean())
        Fail(where + "." + field, "expected true or false");
    return it->get<bool>();
}

// The result indexes a glm::vec2 in InputSystem, so it must be 0 or 1. There is no default, as a
// stick binding that doesn't say which direction it reads would be ambiguous.
int ParseComponent(const json& obj, const std::string& where) {
    auto it = obj.find("component");
    if (it == obj.end())
        Fail(where + ".component", "missing (\"x\" or \"y\")");
    // A value that is not a string simply compares unequal here and ends in the Fail below.
    if (*it == "x")
        return 0;
    if (*it == "y")
        return 1;
    Fail(where + ".component", "expected \"x\" or \"y\"");
}

// Run this before reading any field: it proves that obj is an object, which the find and contains
// calls after it rely on. Refusing unknown names means a misspelt "sensitivty" is reported instead
// of quietly leaving the fallback in force.
void CheckFields(const json& obj, std::initializer_list<const char*> known, const std::string& where) {
    if (!obj.is_object())
        Fail(where, "expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (const char* k : known)
            ok = ok || it.key() == k;
        if (!ok)
            Fail(where + "." + it.key(), "unknown field");
    }
}

// Calls f(item, where) for an object or for each object of a list.
template <class F> void ForEachBinding(const json& j, const std::string& where, F&& f) {
    // The path gets an index just for lists, so messages say "keys[1].snap" or "keys.snap" to
    // match what was written. An empty list calls f zero times and leaves that kind of binding
    // empty.
    if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i)
            f(j[i], where + "[" + std::to_string(i) + "]");
    } else {
        f(j, where);
    }
}

// Builds from an empty AxisDef, not from the default of that name, so an entry replaces the axis
// whole. An axis given with "keys" alone loses the mouse, pad and touch bindings it had by
// default.
AxisDef ParseAxis(const std::string& name, const json& j) {
    AxisDef def;
    def.name = name;
    CheckFields(j, {"keys", "mouse", "pad", "touch", "touchDrag"}, "");
    if (auto it = j.find("keys"); it != j.end())
        ForEachBinding(*it, "keys", [&](const json& b, const std::string& w) {
            CheckFields(b, {"positive", "negative", "sensitivity", "gravity", "snap"}, w);
            KeyAxisBinding k;
            // The contains test is required: b is const, and operator[] on a const json must not
            // be given a missing key.
            if (b.contains("positive"))
                k.positive = ParseKeys(b["positive"], w + ".positive");
            if (b.contains("negative"))
                k.negative = ParseKeys(b["negative"], w + ".negative");
            // InputSystem moves the ramp by these rates times the frame time, so 0 would leave it
            // stuck. At 3 a held key takes a third of a second to go from 0 to 1.
            k.sensitivity = ParseNumber(b, "sensitivity", 3.0f, w, true);
            k.gravity = ParseNumber(b, "gravity", 3.0f, w, true);
            k.snap = ParseBool(b, "snap", true, w);
            def.keys.push_back(std::move(k));
        });
    if (auto it = j.find("mouse"); it != j.end())
        ForEachBinding(*it, "mouse", [&](const json& b, const std::string& w) {
            CheckFields(b, {"axis", "sensitivity"}, w);
            MouseAxisBinding m;
            std::string a = b.value("axis", "");
            if (a == "X")
                m.axis = MouseAxis::X;
            else if (a == "Y")
                m.axis = MouseAxis::Y;
            else if (a == "Wheel")
                m.axis = MouseAxis::Wheel;
            else
                Fail(w + ".axis", "expected \"X\", \"Y\" or \"Wheel\"");
            m.sensitivity = ParseNumber(b, "sensitivity", 0.1f, w, true);
            def.mouse.push_back(m);
        });
    if (auto it = j.find("pad"); it != j.end())
        ForEachBinding(*it, "pad", [&](const json& b, const std::string& w) {
            CheckFields(b, {"axis", "invert", "deadZone", "rate"}, w);
            PadAxisBinding p;
            // A missing axis, one that is not a string and an unknown name all end up as nullopt
            // and share one message.
            auto a = b.contains("axis") && b["axis"].is_string()
                         ? PadAxisFromName(b["axis"].get<std::string>())
                         : std::nullopt;
            if (!a)
                Fail(w + ".axis",
                     "expected a pad axis (LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger)");
            p.axis = *a;
            p.invert = ParseBool(b, "invert", false, w);
            p.deadZone = ParseNumber(b, "deadZone", 0.19f, w, false);
            // ApplyDeadZone divides by 1 - deadZone, so the value must stay below 1. With 0.19, a
            // deflection of 0.595 reads (0.595 - 0.19) / 0.81 = 0.5.
            if (p.deadZone >= 1.0f)
                Fail(w + ".deadZone", "must be below 1");
            p.rate = ParseNumber(b, "rate", 0.0f, w, false);
            def.pad.push_back(p);
        });
    // Sticks read a deflection past a dead zone; drag areas read movement × sensitivity.
    for (bool drag : {false, true}) {
        // One loop body reads both sections, with the field names swapped to suit. CheckFields
        // gets the swapped names too, so a "sensitivity" on a stick or a "deadZone" on a drag area
        // is an error.
        const char* section = drag ? "touchDrag" : "touch";
        const char* nameField = drag ? "area" : "stick";
        const char* amountField = drag ? "sensitivity" : "deadZone";
        auto it = j.find(section);
        if (it == j.end())
            continue;
        ForEachBinding(*it, section, [&](const json& b, const std::string& w) {
            CheckFields(b, {nameField, "component", amountField}, w);
            TouchAxisBinding t;
            if (!b.contains(nameField) || !b[nameField].is_string() ||
                b[nameField].get<std::string>().empty())
                Fail(w + "." + nameField, "expected the name of the on-screen control");
            // Drag areas keep their name in `stick` as well. Both kinds therefore share one
            // numbering in Reindex, and `drag` tells them apart.
            t.stick = b[nameField].get<std::string>();
            t.component = ParseComponent(b, w);
            t.drag = drag;
            if (drag) {
                // The fallback here is 0.1, not the 1.0 of the struct: a drag of 50 pixels then
                // reads as 5.
                t.sensitivity = ParseNumber(b, amountField, 0.1f, w, true);
            } else {
                t.deadZone = ParseNumber(b, amountField, 0.0f, w, false);
                if (t.deadZone >= 1.0f)
                    Fail(w + ".deadZone", "must be below 1");
            }
            def.touch.push_back(std::move(t));
        });
    }
    return def;
}

// Both fields are optional, so {} is valid and gives a control that raises nothing, which turns
// off a default one. buttonIndices stays empty until Reindex fills it.
RaiseDef ParseRaise(const std::string& name, const json& j) {
    RaiseDef def;
    def.name = name;
    CheckFields(j, {"buttons", "keys"}, "");
    if (j.contains("buttons"))
        def.buttons = ParseNames(j["buttons"], "buttons");
    if (j.contains("keys"))
        def.keys = ParseKeys(j["keys"], "keys");
    return def;
}

// Floats as the short decimal a person wrote (0.19, not 0.1899999976).
double Num(float f) {
    char buf[32];
    // to_chars writes the shortest text that reads back as the same float, so 0.19f gives "0.19",
    // which strtod then turns into the nearest double. It adds no terminating zero, hence the
    // string built from the range; 32 characters hold any float in this form.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

json KeysJson(const std::vector<KeyCode>& keys) {
    // Starting from an array keeps an empty list as []. A default json would be written as null,
    // which ParseKeys refuses.
    json a = json::array();
    for (KeyCode k : keys)
        a.push_back(KeyName(k));
    return a;
}

json RaiseJson(const RaiseDef& r) {
    json o = json::object();
    if (!r.buttons.empty())
        o["buttons"] = r.buttons;
    if (!r.keys.empty())
        o["keys"] = KeysJson(r.keys);
    return o;
}

// Replaces in place when the name matches exactly, so that entry and its neighbours keep their
// indices; a new name goes to the end. Callers must run Reindex afterwards, since nothing is
// updated here.
template <class T> void Upsert(std::vector<T>& list, T def) {
    for (T& d : list)
        if (d.name == def.name) {
            d = std::move(def);
            return;
        }
    list.push_back(std::move(def));
}

} // namespace

// The setters reindex on each call, so lookups are right as soon as one returns. Apply works on
// the lists directly and reindexes once at the end.
void InputMap::SetAxis(AxisDef def) {
    Upsert(axes, std::move(def));
    Reindex();
}
void InputMap::SetButton(ButtonDef def) {
    Upsert(buttons, std::move(def));
    Reindex();
}
void InputMap::SetPadControl(RaiseDef def) {
    Upsert(pad, std::move(def));
    Reindex();
}
void InputMap::SetTouchControl(RaiseDef def) {
    Upsert(touch, std::move(def));
    Reindex();
}

// Rebuilds everything from the lists, so it can be run again at any time. The button index has to
// be filled before the last loop, which looks up names through ButtonIndex.
void InputMap::Reindex() {
    axisIndex.clear();
    buttonIndex.clear();
    touchIndex.clear();
    stickIndex.clear();
    sticks.clear();
    padElements.clear();
    for (size_t i = 0; i < axes.size(); ++i) {
        // Names are normalized here and again in Find, so both sides must go through the same
        // function. If two entries normalize to the same key, the later one takes it.
        axisIndex[NormalizeInputName(axes[i].name)] = static_cast<int>(i);
        for (TouchAxisBinding& t : axes[i].touch) {
            // emplace leaves an existing entry alone, so bindings naming the same control share a
            // number. If two axes read x and y of one stick, the first adds it as 0 and the second
            // gets 0 back with `added` false. The list keeps the first spelling met.
            auto [it, added] =
                stickIndex.emplace(NormalizeInputName(t.stick), static_cast<int>(sticks.size()));
            if (added)
                sticks.push_back(t.stick);
            t.stickIndex = it->second;
        }
    }
    for (size_t i = 0; i < buttons.size(); ++i)
        buttonIndex[NormalizeInputName(buttons[i].name)] = static_cast<int>(i);
    for (size_t i = 0; i < touch.size(); ++i)
        touchIndex[NormalizeInputName(touch[i].name)] = static_cast<int>(i);
    // Keeps padElements parallel to pad, one value per control. SetPadControl does not check
    // names, so an unknown one is stored as -1, which InputSystem skips.
    for (const RaiseDef& p : pad)
        padElements.push_back(PadElementFromName(p.name).value_or(-1));
    for (auto* list : {&pad, &touch})
        for (RaiseDef& r : *list) {
            // Indices from an earlier run, or carried in with the definition, may no longer fit
            // the button list, so they are dropped first. Unknown names are left out, so what
            // remains can be used without a range check.
            r.buttonIndices.clear();
            for (const std::string& b : r.buttons)
                if (int i = ButtonIndex(b); i >= 0)
                    r.buttonIndices.push_back(i);
        }
}

static int Find(const std::unordered_map<std::string, int>& m, std::string_view name) {
    auto it = m.find(NormalizeInputName(name));
    return it == m.end() ? -1 : it->second;
}

int InputMap::AxisIndex(std::string_view name) const {
    return Find(axisIndex, name);
}
int InputMap::ButtonIndex(std::string_view name) const {
    return Find(buttonIndex, name);
}
int InputMap::TouchControlIndex(std::string_view name) const {
    return Find(touchIndex, name);
}
int InputMap::TouchStickIndex(std::string_view name) const {
    return Find(stickIndex, name);
}

// Lays the document over whatever the map holds now; it does not reset to the defaults first.
// Entries the document doesn't mention stay as they are.
void InputMap::Apply(const json& doc, std::string_view source) {
    const std::string src(source);
    if (!doc.is_object()) {
        Log::Error(
            src +
            ": expected an object with \"axes\", \"buttons\", \"pad\" and \"touch\"; using the defaults");
        return;
    }
    // Handles one section: a missing one is skipped, one that is not an object is logged and
    // skipped, and otherwise the entries are parsed one by one, so an EntryError in one does not
    // stop the next.
    auto section = [&](const char* key, auto&& parse) {
        auto it = doc.find(key);
        if (it == doc.end())
            return;
        if (!it->is_object()) {
            Log::Error(src + ": " + key + ": expected an object of named entries; keeping the defaults");
            return;
        }
        for (auto e = it->begin(); e != it->end(); ++e) {
            try {
                parse(e.key(), e.value());
            } catch (const EntryError& err) {
                // Fail always puts ": " in the text, so it is never empty and what[0] is valid. A
                // dot is added when the path starts with a field name: "keys[0].snap" becomes
                // "axes.Name.keys[0].snap", while "[1]" for a button's second key joins directly
                // as "buttons.Name[1]".
                std::string what = err.what();
                Log::Error(src + ": " + key + "." + e.key() +
                           (what[0] == ':' || what[0] == '[' || what[0] == '.' ? "" : ".") + what +
                           "; keeping the default for '" + e.key() + "'");
            }
        }
    };
    section("axes", [&](const std::string& name, const json& j) { Upsert(axes, ParseAxis(name, j)); });
    // A button entry is the key name or list itself, without an object around it, so the path
    // below the entry starts empty.
    section("buttons", [&](const std::string& name, const json& j) {
        Upsert(buttons, ButtonDef{name, ParseKeys(j, "")});
    });
    section("pad", [&](const std::string& name, const json& j) {
        // Pad controls must be known elements, so the name is checked before the value is parsed.
        // Touch control names below are free.
        if (!PadElementFromName(name))
            Fail("", "not a gamepad control (A, B, X, Y, LeftShoulder, RightTrigger, DPadUp, Start…)");
        Upsert(pad, ParseRaise(name, j));
    });
    section("touch", [&](const std::string& name, const json& j) { Upsert(touch, ParseRaise(name, j)); });
    if (auto it = doc.find("padTriggerThreshold"); it != doc.end()) {
        // Both ends are excluded. Triggers read 0 to 1 and are compared with >, so a threshold of
        // 1 could never be passed.
        if (it->is_number() && std::isfinite(it->get<double>()) && it->get<double>() > 0.0 &&
            it->get<double>() < 1.0)
            padTriggerThreshold = it->get<float>();
        else
            Log::Error(src + ": padTriggerThreshold: expected a number between 0 and 1; keeping " +
                       std::to_string(padTriggerThreshold));
    }
    // Must come before the check below, which needs the new buttons to be in the index.
    Reindex();
    // A raise that names a button nobody defined would silently do nothing.
    for (auto* list : {&pad, &touch})
        for (const RaiseDef& r : *list)
            for (const std::string& b : r.buttons)
                if (ButtonIndex(b) < 0)
                    Log::Warning(src + ": " + (list == &pad ? "pad." : "touch.") + r.name +
                                 ".buttons: no button named '" + b + "'");
}

InputMap InputMap::Load(const std::string& path) {
    InputMap map = Defaults();
    json doc;
    std::string error;
    if (!ReadJsonFile(path, path, doc, error)) {
        Log::Error(error + "; using the built-in input defaults");
        return map;
    }
    try {
        map.Apply(doc, path);
    } catch (const std::exception& e) {
        // Reached by exceptions other than EntryError, which Apply does not catch. Some entries
        // may already have been changed by then, so the defaults are built afresh instead of
        // returning the partly changed map.
        Log::Error(path + ": " + e.what() + "; using the built-in input defaults");
        return Defaults();
    }
    return map;
}

// Writes the form that Apply reads, with the fallback fields spelled out. The derived indices are
// left out, as Reindex recreates them.
json InputMap::ToJson() const {
    json out = json::object();
    out["padTriggerThreshold"] = Num(padTriggerThreshold);
    json& ax = out["axes"] = json::object();
    for (const AxisDef& a : axes) {
        json o = json::object();
        // o["keys"] starts as null and push_back turns it into an array, so a kind without
        // bindings gets no field at all. The other kinds below work the same way.
        for (const KeyAxisBinding& k : a.keys)
            o["keys"].push_back({{"positive", KeysJson(k.positive)},
                                 {"negative", KeysJson(k.negative)},
                                 {"sensitivity", Num(k.sensitivity)},
                                 {"gravity", Num(k.gravity)},
                                 {"snap", k.snap}});
        // The order must follow the MouseAxis enum, whose value is used as the index.
        static const char* kMouse[] = {"X", "Y", "Wheel"};
        for (const MouseAxisBinding& m : a.mouse)
            o["mouse"].push_back(
                {{"axis", kMouse[static_cast<int>(m.axis)]}, {"sensitivity", Num(m.sensitivity)}});
        for (const PadAxisBinding& p : a.pad)
            o["pad"].push_back({{"axis", PadAxisName(p.axis)},
                                {"invert", p.invert},
                                {"deadZone", Num(p.deadZone)},
                                {"rate", Num(p.rate)}});
        // Splits the shared list back into the two sections it was read from, with the field names
        // ParseAxis expects for each.
        for (const TouchAxisBinding& t : a.touch) {
            if (t.drag)
                o["touchDrag"].push_back({{"area", t.stick},
                                          {"component", t.component ? "y" : "x"},
                                          {"sensitivity", Num(t.sensitivity)}});
            else
                o["touch"].push_back({{"stick", t.stick},
                                      {"component", t.component ? "y" : "x"},
                                      {"deadZone", Num(t.deadZone)}});
        }
        ax[a.name] = o;
    }
    json& bt = out["buttons"] = json::object();
    for (const ButtonDef& b : buttons)
        bt[b.name] = KeysJson(b.keys);
    json& pd = out["pad"] = json::object();
    for (const RaiseDef& r : pad)
        pd[r.name] = RaiseJson(r);
    json& tc = out["touch"] = json::object();
    for (const RaiseDef& r : touch)
        tc[r.name] = RaiseJson(r);
    return out;
}

} // namespace dz

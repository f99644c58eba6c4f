/*
 * Plays a JSON scenario on a full engine with scripted input and writes what happened as one JSON
 * object per line. A Run checks the frame settings, timeline and trace kinds, then fills a
 * temporary store, builds the engine, loads the scene, spawns objects and installs the trace
 * hooks. On each frame the due entries are applied, the world runs and their probes are written; a
 * final line holds the store and a hash of the state. A mistake in the scenario is thrown as
 * BadScenario, which RunScenarioText turns into exit code 2 with the reason.
 */
#include "app/ScenarioRunner.h"

#include "app/EngineSetup.h"
#include "engine/audio/AudioClipAsset.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/math/NumberText.h"
#include "engine/scene/DataPaths.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/ValueJson.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/UISystem.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace dz {
using nlohmann::json;

namespace {

// Not derived from std::exception, so RunScenarioText needs a handler of its own for it beside the
// general one.
struct BadScenario {
    std::string what;
};

// Being noreturn, it lets callers use a pointer straight after the check that calls Bad when it is
// null, and lets ArgFromJson end without a return value.
[[noreturn]] void Bad(const std::string& what) {
    throw BadScenario{what};
}

// Used by the check in Apply and by its error text, so the two name the same limit.
constexpr double kMaxTimeScale = 100;

std::string FrameText(int64_t frame) {
    return "frame " + std::to_string(frame) + ": ";
}

// Writes one finished JSON object per line. The FILE belongs to the caller: nothing here closes
// it, and RunScenarioText flushes it at the end.
class Output {
public:
    explicit Output(std::FILE* f) : file(f) {}
    void Line(const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
    }
    std::FILE* file;
};

// What a path, component and field resolve to. For a static field the object, address and
// component stay null and only type and field are set. A target can also have an address but no
// component, which is why Call and the "enabled" fallback test the component first.
struct Target {
    GameObject* object = nullptr;
    const TypeInfo* type = nullptr;
    int index = 0;
    const FieldInfo* field = nullptr;
    void* address = nullptr;
    Component* component = nullptr;
};

// Whether a component is switched on: readable and settable on every component type, as if each
// had the field (a type's own field of that name comes first).
const FieldInfo& EnabledField() {
    // Built on first use and kept for the whole process, so a Target may hold a pointer to it.
    // Both functions cast their void pointer straight to Component, so the address passed to them
    // must be the component pointer itself, not the type's own field target.
    static const FieldInfo field = [] {
        FieldInfo f;
        f.name = "enabled";
        f.desc = FieldTraits<bool>::Desc();
        f.get = [](const void* c) { return Value(static_cast<const Component*>(c)->enabled()); };
        f.set = [](void* c, const Value& v, std::string& e) {
            bool on = false;
            // The value is converted into a local first, so one that is not a bool leaves the
            // component as it was.
            if (!FieldTraits<bool>::Set(on, v, e))
                return false;
            static_cast<Component*>(c)->SetEnabled(on);
            return true;
        };
        return f;
    }();
    return field;
}

// Covers a missing key and a value of another type with one error, so a caller that gets a result
// can take the key to be present and a string.
std::string TextKey(const json& entry, const char* key, int64_t frame) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string())
        Bad(FrameText(frame) + "'" + key + "' must be a string");
    return it->get<std::string>();
}

const TypeInfo& ResolveType(const std::string& component, int64_t frame) {
    const TypeInfo* type = TypeRegistry::Get().Find(component);
    if (!type)
        Bad(FrameText(frame) + "unknown component '" + component + "'");
    return *type;
}

// Resolves path + component, or fails naming what is missing.
Target ResolveComponent(World& world, const json& entry, int64_t frame) {
    // Kept as a lambda because the component text is read twice: once to be cut at the '#', and
    // once more for the error below, which shows it as the scenario wrote it.
    auto text = [&](const char* key) { return TextKey(entry, key, frame); };
    Target t;
    const std::string path = text("path");
    t.object = world.FindByPath(path);
    if (!t.object)
        Bad(FrameText(frame) + "no object at path '" + path + "'");
    std::string component = text("component");
    // A suffix picks one of several components of the same type: "Name#2" gives index 2 and type
    // "Name", and a plain "Name" keeps index 0. At most three digits are taken, so the largest
    // index is 999 and std::stoi cannot overflow; "Name#", "Name#-1" and "Name#1000" are refused.
    if (size_t hash = component.find('#'); hash != std::string::npos) {
        const std::string digits = component.substr(hash + 1);
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            Bad(FrameText(frame) + "bad component index in '" + component + "'");
        t.index = std::stoi(digits);
        component = component.substr(0, hash);
    }
    t.type = &ResolveType(component, frame);
    // Fills in t.component as well as returning the address that the type's fields are read from.
    // The two can differ, so later code keeps both.
    t.address = FieldTarget(*t.object, *t.type, t.index, &t.component);
    if (!t.address)
        Bad(FrameText(frame) + "'" + path + "' has no component " + text("component"));
    return t;
}

// Resolves path + component + field (a reflected field, a read-out, or "enabled").
Target ResolveField(World& world, const json& entry, int64_t frame) {
    Target t = ResolveComponent(world, entry, frame);
    const std::string field = TextKey(entry, "field", frame);
    // The type's own fields come first, then its read-outs, and the built-in "enabled" last, so a
    // type that declares a field of that name keeps its own meaning.
    t.field = t.type->FindField(field);
    if (!t.field)
        t.field = t.type->FindReadout(field);
    if (!t.field && field == "enabled" && t.component) {
        t.field = &EnabledField();
        // EnabledField casts its address to Component, so the field address found by
        // ResolveComponent is replaced by the component pointer.
        t.address = t.component;
    }
    if (!t.field)
        Bad(FrameText(frame) + "component " + t.type->name + " has no field '" + field + "'");
    return t;
}

// A static field of a component type: {"component": C, "static": F}.
Target ResolveStatic(const json& entry, int64_t frame) {
    // Looks at no object at all, so the address stays null; a static field's get and set are
    // called with that null.
    Target t;
    t.type = &ResolveType(TextKey(entry, "component", frame), frame);
    const std::string field = TextKey(entry, "static", frame);
    t.field = t.type->FindStatic(field);
    if (!t.field)
        Bad(FrameText(frame) + "component " + t.type->name + " has no static field '" + field + "'");
    return t;
}

// Lets a scenario name an object by its path wherever a value refers to one. The resolver holds
// the world by reference, so it must not outlive it; here it is passed straight into JsonToValue.
// On an unknown path it leaves the handle alone and reports through the error text.
PathResolver WorldResolver(World& world) {
    return [&world](std::string_view path, Handle& out, std::string& e) {
        GameObject* o = world.FindByPath(path);
        if (!o) {
            e = "no object at path '" + std::string(path) + "'";
            return false;
        }
        out = o->GetHandle();
        return true;
    };
}

void SetField(World& world, const Target& t, const json& value, int64_t frame, const std::string& what) {
    std::string error;
    Value v;
    // The setter runs only when the JSON has been converted to the field's described type, and
    // both steps report through the same error string, so the message holds the reason of
    // whichever failed. The object's path is added when there is an object, which a static field
    // has not.
    if (!JsonToValue(value, t.field->desc, WorldResolver(world), v, error) ||
        !t.field->set(t.address, v, error))
        Bad(FrameText(frame) + what + " " + (t.object ? t.object->Path() + " " : std::string()) +
            t.type->name + "." + t.field->name + ": " + error);
}

// Picks the argument's type from how the number is written: 3 is sent as a 32-bit integer, 3.0 as
// a float and {"double": 3} as a double. An array fills the caller's storage, and the argument is
// made from a span that views it, so the storage must live until the message has been delivered.
MessageArg ArgFromJson(const json& arg, std::vector<float>& storage, int64_t frame) {
    // Integers are tested before numbers in general because is_number is true for them too. One
    // beyond 32 bits is an error and does not fall back to a float.
    if (arg.is_number_integer()) {
        int64_t i;
        if (!JsonInteger(arg, INT32_MIN, INT32_MAX, i))
            Bad(FrameText(frame) + "send: integer argument out of range");
        return MessageArg(static_cast<int32_t>(i));
    }
    if (float x; arg.is_number()) {
        if (!JsonFloat(arg, x))
            Bad(FrameText(frame) + "send: the argument " + arg.dump() + " is out of range for a float");
        return MessageArg(x);
    }
    // An object whose "double" cannot be read as one fails this condition and falls through to the
    // general error at the end.
    if (double d;
        arg.is_object() && arg.size() == 1 && arg.contains("double") && JsonDouble(arg["double"], d))
        return MessageArg(d);
    if (arg.is_array()) {
        // Emptied first so that leftovers from an earlier use cannot lead the new array. An empty
        // JSON array is allowed and gives an empty span.
        storage.clear();
        for (const json& x : arg) {
            float v;
            if (!JsonFloat(x, v))
                Bad(FrameText(frame) + "send: an array argument holds numbers within float range only");
            storage.push_back(v);
        }
        return MessageArg(std::span<const float>(storage));
    }
    Bad(FrameText(frame) + "send: 'arg' is an integer, a number, {\"double\": x} or an array of numbers");
}

// Folds every reflected field of every object, its transform and its components into one number,
// so two runs can be compared by their final lines. The result depends on the order in which
// objects, components and fields are visited as well as on their values; adding or renaming a
// reflected field changes it too.
uint64_t StateHash(World& world) {
    uint64_t h = 1469598103934665603ull;
    std::string text;
    // Takes in one byte at a time, xor first and then a multiplication that wraps at 64 bits, so
    // the same bytes in another order give another result. The char is unsigned so that bytes
    // above 127 mix alike on every platform.
    auto mix = [&](const std::string& s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    const TypeInfo* goType = TypeRegistry::Get().Find("GameObject");
    const TypeInfo* trType = TypeRegistry::Get().Find("Transform");
    // Each field goes in as "Type.field=value;". With the names and separators included, moving a
    // value from one field to another changes the hash. The text buffer is shared and cleared for
    // each field to reuse its memory.
    auto hashFields = [&](const TypeInfo& type, const void* address) {
        for (const FieldInfo& f : type.fields) {
            text.clear();
            text += type.name;
            text += '.';
            text += f.name;
            text += '=';
            AppendValueJson(text, f.get(address), f.desc);
            text += ';';
            mix(text);
        }
    };
    world.ForEachObject([&](GameObject& o) {
        hashFields(*goType, &o);
        hashFields(*trType, &o.transform);
        // Reads through the type's own target for the component, as its fields are not necessarily
        // found at the component pointer.
        for (Component* c : o.components())
            hashFields(c->Type(), c->Type().target(c));
    });
    return h;
}

// Writes the store as one JSON object in the order Keys gives, for example {"a":1,"b":"x"}, and {}
// when it is empty. The type of each key decides the form: whole numbers, reals, quoted text, and
// null for anything else.
std::string StoreJson(KeyValueStore& store) {
    std::string out = "{";
    bool first = true;
    for (const std::string& key : store.Keys()) {
        if (!first)
            out += ',';
        first = false;
        AppendJsonString(out, key);
        out += ':';
        switch (store.TypeOf(key)) {
        case KeyValueStore::StoredType::Int:
            out += FormatInteger(store.GetInt64(key));
            break;
        case KeyValueStore::StoredType::Real:
            out += FormatReal(store.GetReal(key));
            break;
        case KeyValueStore::StoredType::Text:
            AppendJsonString(out, store.GetText(key));
            break;
        default:
            out += "null";
            break;
        }
    }
    return out + "}";
}

// Refuses misspelt keys, which would otherwise be skipped in silence because the readers only look
// up the names they know. The value must already be known to be an object, since it.key() works on
// objects alone.
void CheckKeys(const json& j, std::initializer_list<const char*> allowed, const std::string& where) {
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }) ==
            allowed.end())
            Bad(where + "unknown key '" + it.key() + "'");
}

class Run {
public:
    Run(const json& doc, Output& out) : doc(doc), out(out) {}

    // Does the checks that need no engine first, so a bad timeline or trace list ends the run
    // before a scene is loaded. Mistakes inside an entry's actions show up when its frame is
    // reached, after earlier lines may have been written.
    void Execute() {
        if (!doc.is_object())
            Bad("a scenario is a JSON object");
        CheckKeys(doc, {"scene", "seed", "frameTime", "frames", "store", "spawn", "timeline", "trace"}, "");
        const int64_t frames = Integer("frames", 1, 0, 10'000'000);
        const double frameTime = Number("frameTime", 1.0 / 60.0);
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // values.
        if (!(frameTime > 0) || frameTime > 1)
            Bad("'frameTime' must be in (0, 1] seconds");
        // The full signed range is accepted and converted to unsigned below, so a seed of -1
        // becomes 18446744073709551615.
        const int64_t seed = Integer("seed", 1, INT64_MIN, INT64_MAX);
        ReadTimeline(frames);
        ReadTrace();

        // A fresh temporary store: never the player's own.
        KeyValueStore& store = EngineStore();
        store.OpenTemporary();
        // The store is filled before the engine and scene exist, so code that runs while they load
        // already finds these values.
        if (auto s = doc.find("store"); s != doc.end())
            FillStore(store, *s);
        EngineOptions options;
        options.scriptedInput = true;
        options.seed = static_cast<uint64_t>(seed);
        EngineRuntime runtime(options);
        if (!runtime.Ready())
            Bad("the engine could not start (data/scenes.json)");
        World& world = runtime.GetWorld();
        LoadScene(world);
        Spawn(world);
        // The hooks go in after the scene and the spawned objects, so what happens while those are
        // set up is not traced.
        InstallTraces(world);

        ScriptedInput& script = runtime.Input().Script();
        std::vector<const json*> due;
        int64_t ran = frames;
        for (int64_t f = 0; f < frames; ++f) {
            // Set before the entries are applied, because a trace hook can fire inside Apply as
            // well as in RunFrame and stamps its line with this number.
            currentFrame = f;
            EntriesAt(f, due);
            for (const json* e : due)
                Apply(world, script, *e, f);
            // Entries act before the frame and their probes read after it, so an entry with both
            // "set" and "probe" at frame 5 reports the value as frame 5 left it. The list of due
            // entries is kept across RunFrame for this.
            world.RunFrame(frameTime);
            for (const json* e : due)
                if (auto p = e->find("probe"); p != e->end())
                    Probe(world, *p, f);
            // The game quits here (the menu's back button on its home panel): so does the run.
            if (world.QuitRequested()) {
                // The frame that asked to quit has run and counts: a quit during frame 7 gives 8
                // frames.
                ran = f + 1;
                break;
            }
        }
        // Done while the engine is still up, so the world's teardown at the end of this method
        // writes no "destroyed" lines after the final one.
        RemoveTraces(world);
        std::string last = "{\"final\":true,\"frames\":" + FormatInteger(ran) +
                           ",\"time\":" + FormatReal(Time::GameTime()) + ",\"store\":" + StoreJson(store) +
                           (world.QuitRequested() ? ",\"quit\":true" : "") + ",\"stateHash\":\"";
        // Sixteen hex digits and the closing zero; the format pads with zeros, so the hash has the
        // same width in every run.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(StateHash(world)));
        last += hex;
        last += "\"}";
        out.Line(last);
        store.OpenTemporary();
    }

    // When Execute throws, its engine and world are gone before this runs, so only the hooks that
    // live outside the world are taken back. After a run that ended normally there is nothing left
    // to remove.
    ~Run() { RemoveTracesNoWorld(); }

private:
    // Reads a whole number from the top level of the scenario. A missing key gives the fallback,
    // which is not checked against the range; a value that is present must lie within lo and hi,
    // both included.
    int64_t Integer(const char* key, int64_t fallback, int64_t lo, int64_t hi) {
        auto it = doc.find(key);
        if (it == doc.end())
            return fallback;
        int64_t v;
        if (!JsonInteger(*it, lo, hi, v))
            Bad(std::string("'") + key + "' must be a whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi));
        return v;
    }
    // Checks the type only; the caller checks the range.
    double Number(const char* key, double fallback) {
        auto it = doc.find(key);
        if (it == doc.end())
            return fallback;
        if (!it->is_number())
            Bad(std::string("'") + key + "' must be a number");
        return it->get<double>();
    }

    // Checks the shape and frame range of each entry and files it for EntriesAt. The entries keep
    // pointers into the scenario document and do not copy it. With "frames" set to 0 there is no
    // valid frame, so any entry is refused.
    void ReadTimeline(int64_t frames) {
        auto t = doc.find("timeline");
        if (t == doc.end())
            return;
        if (!t->is_array())
            Bad("'timeline' must be an array");
        for (const json& e : *t) {
            // The two contains results are equal when both keys are there or neither is, so this
            // line refuses both cases and leaves exactly one.
            if (!e.is_object() || e.contains("frame") == e.contains("frames"))
                Bad("every timeline entry needs an integer 'frame' or a range 'frames': [first, last]");
            Entry entry{0, 0, 1, &e, entries.size()};
            std::string where;
            if (e.contains("frame")) {
                if (!e["frame"].is_number_integer())
                    Bad("every timeline entry needs an integer 'frame' or a range 'frames': [first, last]");
                if (!JsonInteger(e["frame"], 0, frames - 1, entry.first))
                    Bad("timeline entry at frame " + e["frame"].dump() + " is outside 0.." +
                        std::to_string(frames - 1));
                entry.last = entry.first;
                where = "timeline entry at frame " + std::to_string(entry.first);
                if (e.contains("every"))
                    Bad(FrameText(entry.first) + "'every' goes with a range 'frames': [first, last]");
            } else {
                const json& r = e["frames"];
                if (!r.is_array() || r.size() != 2 || !r[0].is_number_integer() || !r[1].is_number_integer())
                    Bad("timeline: 'frames' must be [first, last], two whole numbers");
                where = "timeline entry at frames " + r[0].dump() + ".." + r[1].dump();
                // Read over the full 64-bit range here so that a reversed pair gets its own
                // message; the bounds of the run are checked further down, together with those of
                // single frames.
                if (!JsonInteger(r[0], INT64_MIN, INT64_MAX, entry.first) ||
                    !JsonInteger(r[1], INT64_MIN, INT64_MAX, entry.last))
                    Bad(where + " is outside 0.." + std::to_string(frames - 1));
                if (entry.first > entry.last)
                    Bad(where + ": the first frame comes after the last");
                if (auto ev = e.find("every"); ev != e.end()) {
                    if (!ev->is_number_integer() || !JsonInteger(*ev, 1, INT64_MAX, entry.every))
                        Bad(where + ": 'every' must be a whole number of at least 1");
                }
            }
            // After this, 0 <= first <= last < frames holds for each stored entry, so the
            // subtraction in EntriesAt cannot overflow.
            if (entry.first < 0 || entry.last >= frames)
                Bad(where + " is outside 0.." + std::to_string(frames - 1));
            CheckKeys(e,
                      {"frame", "frames", "every", "axis", "hold", "release", "press", "set", "send", "probe",
                       "timeScale", "click", "touch", "cursor", "call"},
                      where + ": ");
            // Single frames go in a map keyed by frame and are looked up directly, while ranges
            // are scanned on every frame. A range such as [5, 5] counts as a single frame,
            // whatever its "every" says.
            if (entry.first == entry.last)
                singles.emplace(entry.first, entries.size());
            else
                ranges.push_back(entries.size());
            entries.push_back(entry);
        }
    }

    // The entries due at frame f, in file order.
    void EntriesAt(int64_t f, std::vector<const json*>& out) const {
        // The results go into the caller's vector, and both it and the index list are cleared but
        // keep their memory from frame to frame.
        out.clear();
        indices.clear();
        auto single = singles.equal_range(f);
        for (auto it = single.first; it != single.second; ++it)
            indices.push_back(it->second);
        for (size_t i : ranges) {
            const Entry& r = entries[i];
            // Both ends belong to the range and the step counts from its first frame: [10, 20]
            // with "every" 4 is due at 10, 14 and 18, not at 20.
            if (f >= r.first && f <= r.last && (f - r.first) % r.every == 0)
                indices.push_back(i);
        }
        // Singles are gathered before ranges, so the indices need sorting to restore file order.
        // If entry 0 is the range 0..9 and entry 1 is at frame 3, frame 3 gathers 1, 0 and applies
        // 0, 1. A later entry can thus override an earlier one.
        std::sort(indices.begin(), indices.end());
        for (size_t i : indices)
            out.push_back(entries[i].entry);
    }

    // Sets one flag per named kind, so naming a kind twice changes nothing. A value that is not a
    // string ends in the same error as an unknown word.
    void ReadTrace() {
        auto t = doc.find("trace");
        if (t == doc.end())
            return;
        if (!t->is_array())
            Bad("'trace' must be an array");
        for (const json& k : *t) {
            const std::string kind = k.is_string() ? k.get<std::string>() : "";
            if (kind == "sound")
                traceSound = true;
            else if (kind == "object")
                traceObject = true;
            else if (kind == "log")
                traceLog = true;
            else if (kind == "message")
                traceMessage = true;
            else
                Bad("trace: unknown kind " + JsonPreview(k) + " (sound, object, log, message)");
        }
    }

    void FillStore(KeyValueStore& store, const json& s) {
        if (!s.is_object())
            Bad("'store' must map keys to values");
        for (auto it = s.begin(); it != s.end(); ++it) {
            const json& v = it.value();
            int64_t i;
            double d;
            // The way a number is written decides its stored type: 1 is kept as an integer and 1.0
            // as a real. An integer too large for 64 signed bits matches none of the branches and
            // is refused, not rounded into a real.
            if (v.is_number_integer() && JsonInteger(v, INT64_MIN, INT64_MAX, i))
                store.SetInt(it.key(), i);
            else if (v.is_number_float() && JsonDouble(v, d))
                store.SetReal(it.key(), d);
            else if (v.is_string())
                store.SetText(it.key(), v.get<std::string>());
            else
                Bad("store: '" + it.key() + "' must be an integer, a number or a text");
        }
    }

    void LoadScene(World& world) {
        auto s = doc.find("scene");
        if (s == doc.end())
            Bad("'scene' is required: a file relative to the repository root, or an inline scene");
        std::string error;
        // A string is taken as a file to load; a value of any other type is handed to the loader
        // as the scene itself.
        bool ok = s->is_string() ? SceneLoader::LoadSceneFile(world, s->get<std::string>(), error)
                                 : SceneLoader::LoadSceneJson(world, *s, "inline scene", error);
        if (!ok)
            Bad("scene: " + error);
        // A reload of "the active scene" (a restart button) then finds this one.
        world.SetActiveScene(s->is_string() ? s->get<std::string>() : std::string("inline"));
    }

    // Makes one object per entry in file order, before the first frame. Position and rotation are
    // optional and start at zero.
    void Spawn(World& world) {
        auto sp = doc.find("spawn");
        if (sp == doc.end())
            return;
        if (!sp->is_array())
            Bad("'spawn' must be an array");
        for (const json& e : *sp) {
            if (!e.is_object() || !e.contains("template") || !e["template"].is_string())
                Bad("every spawn entry needs a 'template' name");
            CheckKeys(e, {"template", "name", "position", "rotation", "fields"}, "spawn: ");
            std::string error;
            Template* tpl = SceneLoader::LoadTemplate(e["template"].get<std::string>(), error);
            if (!tpl)
                Bad("spawn: " + error);
            glm::vec3 pos(0), euler(0);
            // Leaves the vector at zero when the key is missing; a key that is there must hold
            // exactly three numbers.
            auto vec = [&](const char* key, glm::vec3& out) {
                if (auto it = e.find(key); it != e.end()) {
                    if (!it->is_array() || it->size() != 3 || !JsonFloat((*it)[0], out.x) ||
                        !JsonFloat((*it)[1], out.y) || !JsonFloat((*it)[2], out.z))
                        Bad(std::string("spawn: '") + key + "' must be [x, y, z] of finite numbers");
                }
            };
            vec("position", pos);
            vec("rotation", euler);
            GameObject* obj = world.Instantiate(tpl, pos, EulerToQuatDegrees(euler));
            if (!obj)
                Bad("spawn: template '" + tpl->name + "' is empty");
            // The new name is set before the fields, since these find the object again through its
            // path, which has to hold the new name by then.
            if (auto n = e.find("name"); n != e.end()) {
                if (!n->is_string())
                    Bad("spawn: 'name' must be a string");
                obj->name = n->get<std::string>();
            }
            if (auto f = e.find("fields"); f != e.end()) {
                if (!f->is_object())
                    Bad("spawn: 'fields' maps \"Component.field\" to values");
                for (auto it = f->begin(); it != f->end(); ++it) {
                    const std::string key = it.key();
                    // Splits at the first dot: "A#1.b.c" gives component "A#1" and field "b.c".
                    // The component part may carry an index because ResolveComponent handles it.
                    const size_t dot = key.find('.');
                    if (dot == std::string::npos)
                        Bad("spawn: field '" + key + "' must be written \"Component.field\"");
                    // Built in the shape of a timeline "set" entry, so spawned fields go through
                    // the same lookup and give the same errors, reported as frame 0.
                    json entry{{"path", obj->Path()},
                               {"component", key.substr(0, dot)},
                               {"field", key.substr(dot + 1)}};
                    Target t = ResolveField(world, entry, 0);
                    SetField(world, t, it.value(), 0, "spawn:");
                }
            }
        }
    }

    static glm::quat EulerToQuatDegrees(const glm::vec3& e);

    // Carries out one entry's actions in the fixed order written here, whatever the order of its
    // keys in the file: input first, then time scale, set, send, cursor, call, click and touch. A
    // "send" therefore sees the value that a "set" in the same entry wrote. Probes are left to
    // Execute, after the frame.
    void Apply(World& world, ScriptedInput& script, const json& e, int64_t f) {
        // Hands each name of an input list to one of the script's functions, whose false result
        // means the name is unknown. A missing key does nothing. The list is worked through in
        // order, so names before a bad one have already been passed on when the run stops.
        auto names = [&](const char* key, auto&& fn) {
            auto it = e.find(key);
            if (it == e.end())
                return;
            if (!it->is_array())
                Bad(FrameText(f) + "'" + key + "' must be an array of input names");
            for (const json& n : *it) {
                if (!n.is_string() || !fn(n.get<std::string>()))
                    Bad(FrameText(f) + key + ": unknown input name " + JsonPreview(n));
            }
        };
        // Release goes before hold, so for a name in both lists of one entry Hold is the later
        // call.
        names("release", [&](const std::string& n) { return script.Release(n); });
        names("hold", [&](const std::string& n) { return script.Hold(n); });
        names("press", [&](const std::string& n) { return script.Press(n); });
        if (auto a = e.find("axis"); a != e.end()) {
            if (!a->is_object())
                Bad(FrameText(f) + "'axis' maps axis names to readings");
            for (auto it = a->begin(); it != a->end(); ++it) {
                float reading;
                if (!JsonFloat(it.value(), reading) || !script.SetAxis(it.key(), reading))
                    Bad(FrameText(f) + "axis: unknown axis or bad reading for '" + it.key() + "'");
            }
        }
        if (auto t = e.find("timeScale"); t != e.end()) {
            // 100 is well past any slow-motion or fast-forward the game uses; a larger scale is
            // a slip that would only make every step huge.
            double scale;
            if (!JsonDouble(*t, scale) || scale < 0 || scale > kMaxTimeScale)
                Bad(FrameText(f) + "'timeScale' must be a number from 0 to " + FormatReal(kMaxTimeScale) +
                    ", not " + JsonPreview(*t));
            Time::SetTimeScale(static_cast<float>(scale));
        }
        if (auto s = e.find("set"); s != e.end()) {
            if (!s->is_object() || !s->contains("value"))
                Bad(FrameText(f) + "'set' needs path, component, field and value");
            // With a "static" key the entry needs no path, as the field belongs to the type;
            // otherwise it names one object's field.
            Target t = s->contains("static") ? ResolveStatic(*s, f) : ResolveField(world, *s, f);
            // ResolveField serves probes too and can return something that may only be read, so a
            // set has to turn such a field away before calling its setter.
            if (t.field->readOnly)
                Bad(FrameText(f) + t.type->name + "." + t.field->name + " is read-only");
            SetField(world, t, (*s)["value"], f, "set");
        }
        if (auto s = e.find("send"); s != e.end())
            Send(world, *s, f);
        if (auto c = e.find("cursor"); c != e.end()) {
            if (!c->is_string() || (*c != "locked" && *c != "unlocked"))
                Bad(FrameText(f) + "'cursor' is \"locked\" or \"unlocked\"");
            Input::SetCursorLocked(*c == "locked");
        }
        if (auto c = e.find("call"); c != e.end())
            Call(world, *c, f);
        if (auto c = e.find("click"); c != e.end()) {
            // The type is tested before the path is read, so a click value that is not a string
            // gives this message and not a conversion error from the JSON library.
            if (!c->is_string() || !world.FindByPath(c->get<std::string>()))
                Bad(FrameText(f) + "click: no object at path " + JsonPreview(*c));
            Click(world, *world.FindByPath(c->get<std::string>()), f);
        }
        if (auto t = e.find("touch"); t != e.end()) {
            // Each contains must come before the matching [] access: on a const json, [] with a
            // missing key is undefined behaviour and not an error that could be caught.
            if (!t->is_object() || !t->contains("stick") || !(*t)["stick"].is_string() ||
                !t->contains("value") || !(*t)["value"].is_array() || (*t)["value"].size() != 2)
                Bad(FrameText(f) + "'touch' is {\"stick\": PATH, \"value\": [x, y]}");
            const std::string stick = (*t)["stick"].get<std::string>();
            const json& v = (*t)["value"];
            glm::vec2 deflection;
            // Both numbers are read before the stick is touched, so a bad deflection never reaches
            // the interface.
            if (!JsonFloat(v[0], deflection.x) || !JsonFloat(v[1], deflection.y) ||
                !UITouchStick(world, stick, deflection))
                Bad(FrameText(f) + "touch: no touch stick '" + stick + "'");
        }
    }

    void Click(World& world, GameObject& target, int64_t f);

    // Sends one message by name to the object at a path. Unless the entry says otherwise, it goes
    // to that object alone and need not find a receiver.
    void Send(World& world, const json& s, int64_t f) {
        if (!s.is_object() || !s.contains("path") || !s["path"].is_string() || !s.contains("message") ||
            !s["message"].is_string())
            Bad(FrameText(f) + "'send' needs path and message");
        CheckKeys(s, {"path", "message", "arg", "delivery", "required"}, FrameText(f) + "send: ");
        GameObject* target = world.FindByPath(s["path"].get<std::string>());
        if (!target)
            Bad(FrameText(f) + "send: no object at path '" + s["path"].get<std::string>() + "'");
        const std::string name = s["message"].get<std::string>();
        MessageId id = FindMessage(name);
        // A misspelt message name stops the run here, even when "required" is false; that flag
        // concerns only whether this target has a receiver for a known message.
        if (!id)
            Bad(FrameText(f) + "send: no component receives a message named '" + name + "'");
        Delivery delivery = Delivery::ToObject;
        if (auto d = s.find("delivery"); d != s.end()) {
            const std::string dv = d->is_string() ? d->get<std::string>() : "";
            if (dv == "upward")
                delivery = Delivery::Upward;
            else if (dv == "broadcast")
                delivery = Delivery::Broadcast;
            else if (dv != "object")
                Bad(FrameText(f) + "send: 'delivery' is \"object\", \"upward\" or \"broadcast\"");
        }
        bool required = false;
        if (auto r = s.find("required"); r != s.end()) {
            if (!r->is_boolean())
                Bad(FrameText(f) + "send: 'required' must be true or false");
            required = r->get<bool>();
        }
        // Declared in this scope and not inside the branch that fills it, because an array
        // argument views this memory until SendMessage returns.
        std::vector<float> storage;
        MessageArg arg;
        if (auto a = s.find("arg"); a != s.end())
            arg = ArgFromJson(*a, storage, f);
        SendMessage(*target, id, arg, delivery, required ? Receiver::Required : Receiver::Optional);
    }

    // Invokes a registered operation (or a message receiver) of one component by name, with its
    // arguments in the scene-data encoding.
    void Call(World& world, const json& c, int64_t f) {
        if (!c.is_object())
            Bad(FrameText(f) + "'call' is {path, component, method, args}");
        CheckKeys(c, {"path", "component", "method", "args"}, FrameText(f) + "call: ");
        Target t = ResolveComponent(world, c, f);
        const std::string method = TextKey(c, "method", f);
        const std::string where =
            FrameText(f) + "call " + t.type->name + "." + method + " on " + t.object->Path();
        // The path and type can resolve to something that is not a component; it has an address
        // for its fields, but both ways of calling below need a component.
        if (!t.component)
            Bad(where + ": only components have operations");
        // Stands in for a missing "args", so the count checks below treat it like an empty list.
        // It lives as long as the pointer that may refer to it.
        json noArgs = json::array();
        const json* args = &noArgs;
        if (auto a = c.find("args"); a != c.end()) {
            if (!a->is_array())
                Bad(where + ": 'args' must be an array");
            args = &*a;
        }
        // Operations are looked for first, so a name that is both an operation and a receiver
        // calls the operation.
        if (const OperationInfo* op = t.type->FindOperation(method)) {
            if (args->size() != op->params.size())
                Bad(where + ": takes " + std::to_string(op->params.size()) + " argument" +
                    (op->params.size() == 1 ? "" : "s") + ", got " + std::to_string(args->size()));
            std::vector<Value> values(args->size());
            std::string error;
            // All the arguments are converted to the operation's declared types before it is
            // invoked, so a bad one stops the run without a half-made call. The message counts
            // arguments from 1.
            for (size_t i = 0; i < args->size(); ++i)
                if (!JsonToValue((*args)[i], op->params[i], WorldResolver(world), values[i], error))
                    Bad(where + ": argument " + std::to_string(i + 1) + ": " + error);
            if (!op->invoke(*t.component, t.address, values, error))
                Bad(where + ": " + error);
            return;
        }
        // A message receiver is an operation of at most one number or an array of floats.
        const MessageId id = FindMessage(method);
        // The receiver is called directly on this one component, unlike a "send", which goes
        // through message delivery and may reach several.
        const Receiver* r = id ? t.type->FindReceiver(id) : nullptr;
        if (!r)
            Bad(where + ": " + t.type->name + " has no operation or receiver named '" + method + "'");
        const size_t wanted = r->param == ArgKind::None ? 0 : 1;
        if (args->size() != wanted)
            Bad(where + ": takes " + std::to_string(wanted) + " argument" + (wanted == 1 ? "" : "s") +
                ", got " + std::to_string(args->size()));
        std::vector<float> storage;
        MessageArg arg;
        if (wanted) {
            const json& a = (*args)[0];
            // The kind of JSON value must match what the receiver takes. The {"double": x} form
            // that a "send" accepts is an object and so is refused here.
            if (r->param == ArgKind::FloatArray ? !a.is_array() : !a.is_number())
                Bad(where + ": argument 1: expected " +
                    (r->param == ArgKind::FloatArray ? "an array of numbers" : "a number"));
            arg = ArgFromJson(a, storage, f);
        }
        r->call(*t.component, t.address, arg);
    }

    // Writes one line per probe in list order. A probe has one of three shapes, tested in turn:
    // the whole store, a static field, or a field of an object.
    void Probe(World& world, const json& probes, int64_t f) {
        if (!probes.is_array())
            Bad(FrameText(f) + "'probe' must be an array of {path, component, field}");
        for (const json& p : probes) {
            if (!p.is_object())
                Bad(FrameText(f) + "each probe is {path, component, field}");
            if (p.contains("store")) {
                // {"store": true}: the whole store as it is after this frame.
                if (p.size() != 1 || !p["store"].is_boolean() || !p["store"].get<bool>())
                    Bad(FrameText(f) + "a store probe is {\"store\": true}");
                out.Line("{\"frame\":" + FormatInteger(f) + ",\"time\":" + FormatReal(Time::GameTime()) +
                         ",\"store\":" + StoreJson(EngineStore()) + "}");
                continue;
            }
            if (p.contains("static")) {
                Target t = ResolveStatic(p, f);
                std::string line = "{\"frame\":" + FormatInteger(f) +
                                   ",\"time\":" + FormatReal(Time::GameTime()) + ",\"component\":";
                AppendJsonString(line, t.type->name);
                line += ",\"static\":";
                AppendJsonString(line, t.field->name);
                line += ",\"value\":";
                // A static field belongs to no object, so its getter is called with null.
                AppendValueJson(line, t.field->get(nullptr), t.field->desc);
                out.Line(line + "}");
                continue;
            }
            Target t = ResolveField(world, p, f);
            std::string line =
                "{\"frame\":" + FormatInteger(f) + ",\"time\":" + FormatReal(Time::GameTime()) + ",\"path\":";
            // ResolveField has already made sure that path and component are strings. The
            // component is written as the scenario gave it, so an index such as "#1" stays visible
            // in the output.
            AppendJsonString(line, p["path"].get<std::string>());
            line += ",\"component\":";
            AppendJsonString(line, p["component"].get<std::string>());
            line += ",\"field\":";
            AppendJsonString(line, t.field->name);
            line += ",\"value\":";
            AppendValueJson(line, t.field->get(t.address), t.field->desc);
            line += "}";
            out.Line(line);
        }
    }

    // Returns an object left open: the caller appends its own fields and the closing brace. The
    // kind is put in unescaped, so it must be a plain word, as the literals passed here are.
    std::string EventHead(const char* kind) const {
        return "{\"frame\":" + FormatInteger(currentFrame) + ",\"event\":\"" + kind + "\"";
    }

    // Installs a hook for each kind that the scenario asked for. The hooks reach back into this
    // Run, so they have to be removed before it goes; RemoveTraces and the destructor see to that.
    void InstallTraces(World& world) {
        if (traceObject) {
            world.onObjectCreated = [this](GameObject& o) {
                std::string line = EventHead("created") + ",\"path\":";
                AppendJsonString(line, o.Path());
                out.Line(line + "}");
            };
            world.onObjectDestroyed = [this](GameObject& o) {
                std::string line = EventHead("destroyed") + ",\"path\":";
                AppendJsonString(line, o.Path());
                out.Line(line + "}");
            };
        }
        if (traceLog) {
            // Log lines go to the scenario's output while they are traced, so they are kept off
            // stderr until the sink is removed.
            Log::SetStderr(false);
            logSink = Log::AddSink([this](LogLevel level, std::string_view text) {
                std::string line = EventHead("log") + ",\"level\":\"" + LogLevelName(level) + "\",\"text\":";
                AppendJsonString(line, text);
                out.Line(line + "}");
            });
        }
        if (traceMessage) {
            // The two message hooks capture nothing and find their Run through this static
            // pointer, so it is set before they are installed. It holds one Run at a time.
            activeRun = this;
            MessageHooks::onSend = [](GameObject& target, MessageId id, Delivery d, int receivers) {
                std::string line = activeRun->EventHead("message") + ",\"message\":";
                AppendJsonString(line, MessageName(id));
                line += ",\"path\":";
                AppendJsonString(line, target.Path());
                line += std::string(",\"delivery\":\"") +
                        (d == Delivery::Upward      ? "upward"
                         : d == Delivery::Broadcast ? "broadcast"
                                                    : "object") +
                        "\",\"receivers\":" + FormatInteger(receivers) + "}";
                activeRun->out.Line(line);
            };
            MessageHooks::onUnreceived = [](GameObject& target, MessageId id) {
                std::string line = activeRun->EventHead("unreceived") + ",\"message\":";
                AppendJsonString(line, MessageName(id));
                line += ",\"path\":";
                AppendJsonString(line, target.Path());
                activeRun->out.Line(line + "}");
            };
        }
        if (traceSound) {
            soundHook = AddAudioPlayHook([this](const AudioPlayEvent& e) {
                std::string line = EventHead("sound") + ",\"clip\":";
                AppendJsonString(line, e.clip.name);
                line += ",\"volume\":" + FormatReal(e.volume) + ",\"pitch\":" + FormatReal(e.pitch) +
                        ",\"position\":[" + FormatReal(e.position.x) + "," + FormatReal(e.position.y) + "," +
                        FormatReal(e.position.z) + "],\"source\":";
                AppendJsonString(line, e.source.gameObject().Path());
                out.Line(line + "}");
            });
        }
    }

    void RemoveTraces(World& world) {
        world.onObjectCreated = nullptr;
        world.onObjectDestroyed = nullptr;
        RemoveTracesNoWorld();
    }

    // Can be called more than once: each handle is set to 0 when its hook is removed, so the
    // destructor finds nothing to do after Execute has cleaned up. Stderr logging comes back only
    // if this Run had switched it off.
    void RemoveTracesNoWorld() {
        if (logSink) {
            Log::RemoveSink(logSink);
            Log::SetStderr(true);
            logSink = 0;
        }
        if (soundHook) {
            RemoveAudioPlayHook(soundHook);
            soundHook = 0;
        }
        // The message hooks are shared by the process, so they are cleared only by the Run that
        // installed them.
        if (activeRun == this) {
            MessageHooks::onSend = nullptr;
            MessageHooks::onUnreceived = nullptr;
            activeRun = nullptr;
        }
    }

    static inline Run* activeRun = nullptr;
    // Held by reference, and the timeline entries point into it, so the document must outlive the
    // Run and stay unchanged; RunScenarioText declares it first for that reason.
    const json& doc;
    Output& out;
    // The first and last frames are both included, and a single frame has them equal with a step
    // of 1.
    struct Entry {
        int64_t first, last, every;
        const json* entry;
        size_t order;
    };
    std::vector<Entry> entries;             // in file order
    std::multimap<int64_t, size_t> singles; // frame -> entry
    std::vector<size_t> ranges;             // entries spanning frames
    mutable std::vector<size_t> indices;    // EntriesAt's scratch
    bool traceSound = false, traceObject = false, traceLog = false, traceMessage = false;
    int logSink = 0;
    int soundHook = 0;
    int64_t currentFrame = 0;
};

} // namespace
} // namespace dz

#include "engine/math/Rotation.h"

namespace dz {
namespace {

// Defined down here because the header that declares EulerToQuat is included just above. Reopening
// the unnamed namespace continues the same one within this source file, so members of Run can
// still be defined in it.
glm::quat Run::EulerToQuatDegrees(const glm::vec3& e) {
    return EulerToQuat(e);
}

// A click goes through the interface as a pointer's would.
void Run::Click(World& world, GameObject& target, int64_t f) {
    // Finding the object is not enough: a false result from the interface stops the run, so a
    // scenario cannot carry on as if the click had happened.
    if (!UIClick(world, target.Path()))
        Bad(FrameText(f) + "click: " + target.Path() + " cannot be clicked now");
}

} // namespace

// Runs one scenario and returns the outcome without letting a standard exception out. The label,
// put before the reason, tells the user which scenario failed. Text that does not parse returns at
// once with the parser's own error, before anything is written.
ScenarioResult RunScenarioText(const std::string& text, const std::string& label, std::FILE* file) {
    ScenarioResult result;
    Output out(file);
    try {
        json doc;
        std::string error;
        if (!ParseJsonText(text, label, doc, error))
            return {2, error};
        // Lives inside the try block, so its destructor has removed the trace hooks by the time a
        // handler runs.
        Run run(doc, out);
        run.Execute();
    } catch (const BadScenario& e) {
        result.exitCode = 2;
        result.error = label + ": " + e.what;
    } catch (const std::exception& e) {
        // Whatever else a scenario's data sets off stops this run with its reason, never the process.
        result.exitCode = 2;
        result.error = label + ": " + e.what();
    }
    // Reached after a failure as well, so the lines written before the run stopped still get to
    // the file.
    std::fflush(file);
    return result;
}

ScenarioResult RunScenarioFile(const std::string& file, std::FILE* out) {
    std::error_code ec;
    // A file that exists as given, relative to the working directory, wins over one of the same
    // name under the data root. With the error code passed in, a failed check counts as not found
    // and does not throw.
    const std::string path = std::filesystem::exists(file, ec) ? file : DataPath(file);
    std::string text, error;
    if (!ReadDataFile(path, RelativeToRoot(file), text, error))
        return {2, error};
    return RunScenarioText(text, RelativeToRoot(file), out);
}

} // namespace dz

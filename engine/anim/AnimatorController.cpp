/*
 * Turns a JSON document into a read-only state machine description in which names have become
 * indices. LoadController finds and caches the file, ControllerFromJson turns exceptions into a
 * null result, and ReadController does the work through ReadState and ReadTransition. The order of
 * reading matters: parameters come first, then a layer's states, then its transitions, because
 * each step looks up names that earlier ones stored. A bad entry is dropped or given a default
 * while reading goes on, so indices refer to the entries kept, not to positions in the file.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/anim/ClipLibrary.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace dz {
namespace {

void Warn(const std::string& source, const std::string& what) {
    Log::Warning("animator " + source + ": " + what);
}

// A missing key counts as success and leaves out untouched, so callers preset out with the default
// and take false to mean a value that is present but unusable.
bool FiniteNumber(const nlohmann::json& j, const char* key, float& out) {
    const auto it = j.find(key);
    if (it == j.end()) {
        return true;
    }
    return JsonFloat(*it, out);
}

bool ParseParamType(const std::string& s, ParamType& t) {
    if (s == "float") {
        t = ParamType::Float;
    } else if (s == "int" || s == "integer") {
        t = ParamType::Int;
    } else if (s == "bool") {
        t = ParamType::Bool;
    } else if (s == "trigger") {
        t = ParamType::Trigger;
    } else {
        return false;
    }
    return true;
}

bool ParseMode(const std::string& s, ConditionMode& m) {
    static const std::pair<const char*, ConditionMode> modes[] = {
        {"if", ConditionMode::If},           {"ifnot", ConditionMode::IfNot},
        {"greater", ConditionMode::Greater}, {"less", ConditionMode::Less},
        {"equals", ConditionMode::Equals},   {"notequal", ConditionMode::NotEqual}};
    for (const auto& [n, v] : modes) {
        if (s == n) {
            m = v;
            return true;
        }
    }
    return false;
}

ClipPtr ClipByName(const nlohmann::json& j, const std::string& where, const std::string& source) {
    if (!j.is_string()) {
        Warn(source, where + " needs a clip name");
        return nullptr;
    }
    ClipPtr c = ClipLibrary::Instance().Get(j.get<std::string>());
    if (!c) {
        Warn(source, where + ": no clip named '" + j.get<std::string>() + "'");
    }
    return c;
}

// Appends one state to layer. Only a missing name drops it: a state whose clip can't be found is
// kept with no motions, so transitions to it still resolve, and the machine treats it as one
// second long.
void ReadState(const nlohmann::json& sj, AnimatorController& ctl, AnimatorLayerDef& layer,
               const std::string& where, const std::string& source) {
    AnimatorStateDef st;
    st.name = JsonValueOr(sj, "name", std::string());
    if (st.name.empty()) {
        Warn(source, where + " has no name; skipped");
        return;
    }
    st.tag = JsonValueOr(sj, "tag", std::string());
    if (!FiniteNumber(sj, "speed", st.speed)) {
        Warn(source, where + ".speed is not a number; using 1");
        st.speed = 1;
    }
    if (const auto sp = sj.find("speedParameter"); sp != sj.end() && sp->is_string()) {
        st.speedParameter = ctl.FindParameter(sp->get<std::string>());
        if (st.speedParameter < 0) {
            Warn(source, where + ".speedParameter names no parameter");
        }
    }
    // The clip key takes precedence: blend is not looked at when both are present, even if the
    // clip can't be found.
    if (const auto c = sj.find("clip"); c != sj.end()) {
        if (ClipPtr clip = ClipByName(*c, where + ".clip", source)) {
            st.motions.push_back({clip, 0});
            // Only a single clip passes its wrap mode on; a blend state keeps the struct's default
            // of true. An explicit loop key, read further down, overrides both.
            st.loop = clip->wrapMode == WrapMode::Loop || clip->wrapMode == WrapMode::PingPong;
        }
    } else if (const auto b = sj.find("blend"); b != sj.end() && b->is_object()) {
        st.blendParameter = ctl.FindParameter(JsonValueOr(*b, "parameter", std::string()));
        if (st.blendParameter < 0) {
            Warn(source, where + ".blend.parameter names no parameter; the first child plays");
        }
        for (const auto& ch : JsonValueOr(*b, "children", nlohmann::json::array())) {
            float th = 0;
            if (!ch.is_object() || !FiniteNumber(ch, "threshold", th)) {
                Warn(source, where + ".blend child needs a clip and a finite threshold; skipped");
                continue;
            }
            if (ClipPtr clip =
                    ClipByName(JsonValueOr(ch, "clip", nlohmann::json()), where + ".blend child", source)) {
                st.motions.push_back({clip, th});
            }
        }
        // MotionWeights in the machine walks neighbouring pairs and needs ascending thresholds.
        // Children given as 4, 0, 2 end up as 0, 2, 4, and the stable sort keeps equal thresholds
        // in file order.
        std::stable_sort(
            st.motions.begin(), st.motions.end(),
            [](const AnimatorMotion& a, const AnimatorMotion& b) { return a.threshold < b.threshold; });
    }
    if (const auto l = sj.find("loop"); l != sj.end() && l->is_boolean()) {
        st.loop = l->get<bool>();
    }
    st.nameHash = StringToHash(st.name);
    st.fullPathHash = StringToHash(layer.name + "." + st.name);
    st.tagHash = StringToHash(st.tag);
    layer.states.push_back(std::move(st));
}

// Names are not checked for duplicates; of two states with the same name, the first is the one
// that transitions and the default state refer to.
int FindState(const AnimatorLayerDef& layer, const std::string& n) {
    for (size_t i = 0; i < layer.states.size(); ++i) {
        if (layer.states[i].name == n) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Appends one transition to anyList or to the layer's own list, or drops it whole. The layer's
// states must be complete by now, since both ends are stored as indices into them.
void ReadTransition(const nlohmann::json& tj, const AnimatorController& ctl, AnimatorLayerDef& layer,
                    std::vector<AnimatorTransitionDef>& anyList, const std::string& where,
                    const std::string& source) {
    AnimatorTransitionDef t;
    const std::string from = JsonValueOr(tj, "from", std::string());
    const std::string to = JsonValueOr(tj, "to", std::string());
    // -1 stands for any state but also for a name that wasn't found, so the test below looks at
    // the text again to tell them apart. A state that is itself called 'Any' or 'AnyState' can't
    // be picked as a source.
    t.from = from == "Any" || from == "AnyState" ? -1 : FindState(layer, from);
    t.to = FindState(layer, to);
    if ((t.from < 0 && from != "Any" && from != "AnyState") || t.to < 0) {
        Warn(source, where + " goes from '" + from + "' to '" + to + "', which is not a state pair; skipped");
        return;
    }
    if (tj.contains("exitTime")) {
        t.hasExitTime = FiniteNumber(tj, "exitTime", t.exitTime);
        if (!t.hasExitTime) {
            Warn(source, where + ".exitTime is not a number; ignored");
        }
    }
    if (!FiniteNumber(tj, "duration", t.duration) || t.duration < 0) {
        Warn(source, where + ".duration is not a non-negative number; using 0.25");
        t.duration = 0.25f;
    }
    FiniteNumber(tj, "offset", t.offset);
    t.canTransitionToSelf = JsonValueOr(tj, "canTransitionToSelf", false);
    // One unreadable condition drops the whole transition; leaving out just the condition would
    // let the transition fire in cases the data meant to exclude.
    for (const auto& cj : JsonValueOr(tj, "conditions", nlohmann::json::array())) {
        AnimatorCondition c;
        const std::string p = cj.is_object() ? JsonValueOr(cj, "parameter", std::string()) : std::string();
        c.parameter = ctl.FindParameter(p);
        const std::string mode = cj.is_object() ? JsonValueOr(cj, "mode", std::string("if")) : std::string();
        if (c.parameter < 0 || !ParseMode(mode, c.mode) || !FiniteNumber(cj, "threshold", c.threshold)) {
            Warn(source, where + " has a condition on '" + p + "' (" + mode +
                             ") that cannot be read; the transition is skipped");
            return;
        }
        t.conditions.push_back(c);
    }
    (t.from < 0 ? anyList : layer.transitions).push_back(std::move(t));
}

} // namespace

int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == n) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// 32-bit FNV-1a: each byte is mixed in by XOR before the multiplication, which wraps modulo 2^32.
// The cast to uint8_t keeps bytes above 127 from being sign-extended where char is signed. The
// result can be negative as an int.
int StringToHash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

namespace {

ControllerPtr ReadController(const nlohmann::json& doc, const std::string& source) {
    if (!doc.is_object()) {
        Log::Error("animator " + source + ": not a JSON object");
        return nullptr;
    }
    auto ctl = std::make_shared<AnimatorController>();
    ctl->name = JsonValueOr(doc, "name", source);
    for (const auto& pj : JsonValueOr(doc, "parameters", nlohmann::json::array())) {
        AnimatorParameter p;
        p.name = pj.is_object() ? JsonValueOr(pj, "name", std::string()) : std::string();
        if (p.name.empty() || !ParseParamType(JsonValueOr(pj, "type", std::string("float")), p.type)) {
            Warn(source, "a parameter needs a name and a type float/int/bool/trigger; skipped");
            continue;
        }
        // Parameters of every type share one float slot, so true is stored as 1 and false as 0. A
        // default that is neither boolean nor a readable number leaves the struct's 0.
        if (const auto d = pj.find("default"); d != pj.end()) {
            if (d->is_boolean()) {
                p.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
            } else if (float v; JsonFloat(*d, v)) {
                p.defaultValue = v;
            }
        }
        if (ctl->FindParameter(p.name) >= 0) {
            Warn(source, "parameter '" + p.name + "' is declared twice; the first is kept");
            continue;
        }
        ctl->parameters.push_back(std::move(p));
    }
    const auto layers = JsonValueOr(doc, "layers", nlohmann::json::array());
    for (size_t li = 0; li < layers.size(); ++li) {
        const auto& lj = layers[li];
        const std::string lw = "layers[" + std::to_string(li) + "]";
        if (!lj.is_object()) {
            Warn(source, lw + " is not an object; skipped");
            continue;
        }
        AnimatorLayerDef layer;
        // The name has to be set before the states are read, because ReadState hashes it into each
        // state's full path.
        layer.name =
            JsonValueOr(lj, "name", li == 0 ? std::string("Base Layer") : "Layer " + std::to_string(li));
        if (!FiniteNumber(lj, "weight", layer.weight)) {
            Warn(source, lw + ".weight is not a number; using 1");
        }
        // The layer at file position 0 is the base and is held at full weight whatever the file
        // says; the others are limited to 0 to 1, so 1.5 becomes 1.
        layer.weight = li == 0 ? 1.0f : std::clamp(layer.weight, 0.0f, 1.0f);
        for (const auto& m : JsonValueOr(lj, "mask", nlohmann::json::array())) {
            if (m.is_string()) {
                layer.mask.push_back(m.get<std::string>());
            }
        }
        const auto states = JsonValueOr(lj, "states", nlohmann::json::array());
        for (size_t si = 0; si < states.size(); ++si) {
            ReadState(states[si], *ctl, layer, lw + ".states[" + std::to_string(si) + "]", source);
        }
        if (layer.states.empty()) {
            Warn(source, lw + " has no usable state; skipped");
            continue;
        }
        const std::string def = JsonValueOr(lj, "defaultState", std::string());
        // FindState gives -1 for an unknown name and max turns that into 0. State 0 exists,
        // because a layer without states was dropped above.
        layer.defaultState = def.empty() ? 0 : std::max(0, FindState(layer, def));
        if (!def.empty() && FindState(layer, def) < 0) {
            Warn(source, lw + ".defaultState '" + def + "' is not a state; the first state is used");
        }
        std::vector<AnimatorTransitionDef> anyList;
        const auto trs = JsonValueOr(lj, "transitions", nlohmann::json::array());
        for (size_t ti = 0; ti < trs.size(); ++ti) {
            if (trs[ti].is_object()) {
                ReadTransition(trs[ti], *ctl, layer, anyList, lw + ".transitions[" + std::to_string(ti) + "]",
                               source);
            }
        }
        // The machine takes the first transition in this list that passes, so putting the
        // any-state ones in front gives them priority over those of a single state. Both groups
        // keep their file order.
        layer.transitions.insert(layer.transitions.begin(), anyList.begin(), anyList.end());
        ctl->layers.push_back(std::move(layer));
    }
    if (ctl->layers.empty()) {
        Log::Error("animator " + source + ": no usable layer");
        return nullptr;
    }
    ctl->rootMotionPath = JsonValueOr(doc, "rootMotion", std::string());
    if (const auto la = doc.find("lookAt"); la != doc.end() && la->is_object()) {
        ctl->lookAtHead = JsonValueOr(*la, "head", std::string());
        for (const auto& s : JsonValueOr(*la, "spine", nlohmann::json::array())) {
            if (s.is_string()) {
                ctl->lookAtSpine.push_back(s.get<std::string>());
            }
        }
    }
    return ctl;
}

} // namespace

// Exceptions thrown while reading end here as a logged null, so callers have one failure value to
// test.
ControllerPtr ControllerFromJson(const nlohmann::json& doc, const std::string& source) {
    try {
        return ReadController(doc, source);
    } catch (const std::exception& e) {
        Log::Error("animator " + source + ": " + e.what());
        return nullptr;
    }
}

// A failed load is cached as null too, so a missing or broken file is tried once per name, and
// correcting it on disk has no effect until the process restarts. The cache's own reference keeps
// each controller alive.
ControllerPtr LoadController(const std::string& name) {
    static std::unordered_map<std::string, ControllerPtr> cache;
    if (const auto it = cache.find(name); it != cache.end()) {
        return it->second;
    }
    std::string folder = ClipLibrary::Instance().Folder();
    // The animators folder sits next to the clip folder: 'data/clips' becomes 'data/animators',
    // and a folder without a slash becomes plain 'animators'.
    if (const auto slash = folder.find_last_of('/'); slash != std::string::npos) {
        folder = folder.substr(0, slash) + "/animators";
    } else {
        folder = "animators";
    }
    const std::string path = folder + "/" + name + ".json";
    ControllerPtr ctl;
    nlohmann::json doc;
    std::string error;
    if (!ReadJsonFile(path, "animator " + path, doc, error)) {
        Log::Error(error);
    } else {
        ctl = ControllerFromJson(doc, path);
    }
    cache[name] = ctl;
    return ctl;
}

} // namespace dz

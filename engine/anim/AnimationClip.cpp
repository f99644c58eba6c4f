/*
 * Turns JSON documents into keyframed clips, samples their curves and works out which timed events
 * a stretch of play passes. Loading runs from LoadClipFile through ClipFromJson to ReadClip, which
 * reads curves first, then the length, then the events, because each step relies on the one
 * before. Malformed keys, tracks and events are logged and skipped, so one bad entry does not cost
 * the whole clip. Evaluate and CollectEventPasses work on the finished data and count on what the
 * loader sets up: ascending key times, prepared rotation curves and a length above zero.
 */
#include "engine/anim/AnimationClip.h"

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/math/Rotation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace dz {
namespace {

// An empty array passes, so ReadKeys checks the key's size before it asks this.
bool AllFinite(const nlohmann::json& arr) {
    for (const auto& v : arr) {
        if (float f; !JsonFloat(v, f)) {
            return false;
        }
    }
    return true;
}

void Warn(const std::string& source, const std::string& what) {
    Log::Warning("animation clip " + source + ": " + what);
}

// Reads one key list into the curve; each key is [t, v...] with `width` values (or 3 Euler
// angles for a rotation given with 4 numbers).
void ReadKeys(const nlohmann::json& keys, AnimationCurve& curve, size_t width, const std::string& where,
              const std::string& source) {
    if (!keys.is_array()) {
        Warn(source, where + " is not an array of keys; ignored");
        return;
    }
    // Starts below every finite time, so the first valid key is accepted even at a negative time.
    float last = -INFINITY;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto& k = keys[i];
        // The count of numbers tells the two rotation forms apart: four are a time and three Euler
        // angles, five are a time and a quaternion.
        const bool eulerRotation = curve.property == CurveProperty::Rotation && k.is_array() && k.size() == 4;
        if (!k.is_array() || (k.size() != width + 1 && !eulerRotation) || !AllFinite(k)) {
            Warn(source, where + " key " + std::to_string(i) + " is not [time, " + std::to_string(width) +
                             " finite numbers]; skipped");
            continue;
        }
        const float t = k[0].get<float>();
        // Evaluate searches the times by bisection, so they must never descend. Equal times are
        // allowed and make a sudden step. A skipped key leaves `last` alone: times 0, 1, 0.5, 2
        // are kept as 0, 1, 2.
        if (t < last) {
            Warn(source, where + " key " + std::to_string(i) + " goes back in time; skipped");
            continue;
        }
        last = t;
        glm::vec4 v(0);
        if (curve.property == CurveProperty::Rotation) {
            // The file stores a quaternion as x, y, z, w, while the glm constructor takes w first,
            // hence k[4] in front.
            glm::quat q =
                eulerRotation
                    ? EulerToQuat(glm::vec3(k[1].get<float>(), k[2].get<float>(), k[3].get<float>()))
                    : glm::quat(k[4].get<float>(), k[1].get<float>(), k[2].get<float>(), k[3].get<float>());
            const float len = glm::length(q);
            // Slerp needs unit quaternions. One of almost no length has no direction to normalise,
            // so it becomes the identity instead of dividing by zero.
            q = len > 1e-6f ? q / len : glm::quat(1, 0, 0, 0);
            v = glm::vec4(q.x, q.y, q.z, q.w);
        } else {
            // The width must not exceed 4, the size of the vector; callers pass 1 to 4. Components
            // past the width stay 0.
            for (size_t c = 0; c < width; ++c) {
                v[static_cast<int>(c)] = k[c + 1].get<float>();
            }
        }
        curve.times.push_back(t);
        curve.values.push_back(v);
    }
}

} // namespace

// Case, hyphens, underscores and spaces are dropped before comparing, so "Ping-Pong" and
// "ping_pong" both match "pingpong". On failure `out` keeps its value, which is how ReadClip falls
// back to the clip's default of Once.
bool ParseWrapMode(std::string_view text, WrapMode& out) {
    std::string s;
    for (char c : text) {
        if (c != '-' && c != '_' && c != ' ') {
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (s == "once" || s == "default") {
        out = WrapMode::Once;
    } else if (s == "loop") {
        out = WrapMode::Loop;
    } else if (s == "pingpong") {
        out = WrapMode::PingPong;
    } else if (s == "clampforever" || s == "clamp") {
        out = WrapMode::ClampForever;
    } else {
        return false;
    }
    return true;
}

const char* WrapModeName(WrapMode mode) {
    switch (mode) {
    case WrapMode::Once:
        return "once";
    case WrapMode::Loop:
        return "loop";
    case WrapMode::PingPong:
        return "pingpong";
    case WrapMode::ClampForever:
        return "clampforever";
    }
    return "once";
}

// A curve without keys gives zero, and times outside the keys hold the end values. Past those
// checks t lies strictly between the first and last key, so the search below always finds a key on
// both sides.
glm::vec4 AnimationCurve::Evaluate(float t) const {
    if (times.empty()) {
        return glm::vec4(0);
    }
    if (t <= times.front()) {
        return values.front();
    }
    if (t >= times.back()) {
        return values.back();
    }
    // Finds the first key later than t. With times 0, 1, 3 and t = 2, hi is 2, lo is 1 and f is
    // 0.5; at t = 1 exactly the same pair is found with f = 0.
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    const size_t hi = static_cast<size_t>(it - times.begin());
    const size_t lo = hi - 1;
    const float span = times[hi] - times[lo];
    const float f = span > 0 ? (t - times[lo]) / span : 1.0f;
    if (property == CurveProperty::Rotation) {
        const glm::vec4& a = values[lo];
        glm::vec4 b = values[hi];
        float theta;
        // One angle per segment means Prepare has run: the signs are already on the shorter arc
        // and the angle can be reused. Otherwise both are worked out here for this sample, leaving
        // the stored keys untouched.
        if (segmentAngle.size() + 1 == values.size()) {
            theta = segmentAngle[lo];
        } else {
            if (glm::dot(a, b) < 0) {
                b = -b;
            }
            theta = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
        }
        // The slerp below divides by sin(theta), which vanishes for nearly equal keys. At such
        // small angles a straight blend, scaled back to unit length, is practically the same.
        if (theta < 1e-3f) {
            const glm::vec4 q = a + (b - a) * f;
            return q / glm::length(q);
        }
        // Theta is the angle between the quaternions, half the angle of the turn itself. For a
        // half turn theta is 90 degrees, and at f = 0.5 both keys weigh sin 45 / sin 90, about
        // 0.707, which keeps the result at unit length.
        const float inv = 1.0f / std::sin(theta);
        return a * (std::sin((1 - f) * theta) * inv) + b * (std::sin(f * theta) * inv);
    }
    return values[lo] + (values[hi] - values[lo]) * f;
}

// Works in unwrapped time: each event is repeated at every period of the wrap mode and the repeats
// between `from` and `to` are kept. The output list is cleared first, so it can be reused from
// call to call.
void CollectEventPasses(const AnimationClip& clip, WrapMode mode, float from, float to, bool includeFrom,
                        std::vector<std::pair<float, int>>& passes) {
    // Guards against a huge frame time on a tiny looping clip flooding the event list.
    constexpr int kMaxPassesPerEvent = 64;
    passes.clear();
    const auto& evs = clip.events;
    if (evs.empty() || (from == to && !includeFrom)) {
        return;
    }
    const float len = clip.length;
    const bool forward = to >= from;
    const float lo = forward ? from : to;
    const float hi = forward ? to : from;
    // The starting point is left out unless asked for, so that consecutive steps do not report an
    // event twice. Going from 0.5 to 1.0 counts an event at 1.0; the next step, from 1.0 to 1.5,
    // does not.
    auto inside = [&](float p) {
        if (p < lo || p > hi) {
            return false;
        }
        return forward ? (p > from || includeFrom) : (p < from || includeFrom);
    };
    for (size_t e = 0; e < evs.size(); ++e) {
        const float tau = evs[e].time;
        // Without repeats the event lies at one time only. Running on past the end of the clip
        // passes nothing more.
        if (mode == WrapMode::Once || mode == WrapMode::ClampForever) {
            if (inside(tau)) {
                passes.emplace_back(tau, static_cast<int>(e));
            }
            continue;
        }
        // The division by the period below needs a clip length above zero, which the loader
        // guarantees.
        const float period = mode == WrapMode::Loop ? len : 2 * len;
        // Each event is met at tau + k·period (and, ping-pong, on the way back at period - tau).
        const int mirrors = mode == WrapMode::PingPong && tau < len && tau > 0 ? 2 : 1;
        for (int m = 0; m < mirrors; ++m) {
            const float base = m == 0 ? tau : period - tau;
            // Starts at the last repeat not after `lo` and walks up. For a loop of length 2 with
            // an event at 0.5, going from 3.9 to 4.6 gives k = 1: time 2.5 is rejected, 4.5 is
            // kept and 6.5 ends the walk.
            int k = static_cast<int>(std::floor((lo - base) / period));
            for (int n = 0; n < kMaxPassesPerEvent + 2; ++n, ++k) {
                const float p = base + static_cast<float>(k) * period;
                if (p > hi) {
                    break;
                }
                if (inside(p)) {
                    passes.emplace_back(p, static_cast<int>(e));
                }
            }
        }
    }
    if (forward) {
        std::sort(passes.begin(), passes.end());
    } else {
        // Backward play lists later times first, but events at the same time still keep their
        // index order, as they do forward.
        std::sort(passes.begin(), passes.end(), [](const auto& a, const auto& b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
    }
}

// A quaternion and its negative are the same rotation, so flipping a key changes only the path
// taken to it. Keys go in order because each is compared with a predecessor that may itself have
// just been flipped. Old angles are dropped first, so calling again after an edit is fine.
void AnimationCurve::Prepare() {
    segmentAngle.clear();
    if (property != CurveProperty::Rotation || values.size() < 2) {
        return;
    }
    for (size_t i = 1; i < values.size(); ++i) {
        if (glm::dot(values[i - 1], values[i]) < 0) {
            values[i] = -values[i];
        }
        segmentAngle.push_back(std::acos(std::clamp(glm::dot(values[i - 1], values[i]), -1.0f, 1.0f)));
    }
}

namespace {

ClipPtr ReadClip(const nlohmann::json& doc, const std::string& source) {
    if (!doc.is_object()) {
        Log::Error("animation clip " + source + ": not a JSON object");
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->name = JsonValueOr(doc, "name", std::string());
    if (const auto w = doc.find("wrapMode"); w != doc.end()) {
        if (!w->is_string() || !ParseWrapMode(w->get<std::string>(), clip->wrapMode)) {
            Warn(source, "field wrapMode is not once/loop/pingpong/clampforever; using once");
        }
    }
    if (const auto l = doc.find("layer"); l != doc.end()) {
        // The range is tested in 64 bits before narrowing to int, so a huge number cannot wrap
        // round into a valid layer.
        if (l->is_number_integer() && l->get<int64_t>() >= 0 && l->get<int64_t>() <= 1000)
            clip->layer = l->get<int>();
        else
            Warn(source, "field layer is not a whole number from 0 to 1000; using 0");
    }
    struct PropertyKey {
        const char* key;
        CurveProperty property;
        size_t width;
    };
    const PropertyKey props[] = {{"position", CurveProperty::Position, 3},
                                 {"rotation", CurveProperty::Rotation, 4},
                                 {"scale", CurveProperty::Scale, 3}};
    float lastKey = 0;
    if (const auto tracks = doc.find("tracks"); tracks != doc.end()) {
        if (!tracks->is_array()) {
            Warn(source, "field tracks is not an array; ignored");
        } else {
            for (size_t i = 0; i < tracks->size(); ++i) {
                const auto& tr = (*tracks)[i];
                if (!tr.is_object()) {
                    Warn(source, "tracks[" + std::to_string(i) + "] is not an object; skipped");
                    continue;
                }
                const std::string path = JsonValueOr(tr, "path", std::string());
                // One track can give up to three curves, all with the same path.
                for (const auto& p : props) {
                    if (const auto keys = tr.find(p.key); keys != tr.end()) {
                        AnimationCurve c;
                        c.path = path;
                        c.property = p.property;
                        ReadKeys(*keys, c, p.width, "tracks[" + std::to_string(i) + "]." + p.key, source);
                        // A curve whose keys were all rejected is dropped, so the ones stored in
                        // the clip have at least one key.
                        if (!c.times.empty()) {
                            lastKey = std::max(lastKey, c.times.back());
                            c.Prepare();
                            clip->curves.push_back(std::move(c));
                        }
                    }
                }
            }
        }
    }
    if (const auto curves = doc.find("curves"); curves != doc.end() && curves->is_array()) {
        for (size_t i = 0; i < curves->size(); ++i) {
            const auto& cj = (*curves)[i];
            const std::string where = "curves[" + std::to_string(i) + "]";
            const std::string prop =
                cj.is_object() ? JsonValueOr(cj, "property", std::string()) : std::string();
            // Splits at the first dot: "Light.intensity" gives component "Light" and field
            // "intensity". A missing dot, or nothing on one side of it, is rejected.
            const auto dot = prop.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == prop.size()) {
                Warn(source, where + ".property must read Component.field; skipped");
                continue;
            }
            AnimationCurve c;
            c.path = JsonValueOr(cj, "path", std::string());
            c.property = CurveProperty::Float;
            c.component = prop.substr(0, dot);
            c.field = prop.substr(dot + 1);
            const nlohmann::json keys = JsonValueOr(cj, "keys", nlohmann::json());
            // The first key says how many numbers a key holds: [t, v] for a number, [t, x, y] for
            // a position or size, [t, r, g, b, a] for a colour. Keys of another width are skipped.
            if (keys.is_array() && !keys.empty() && keys[0].is_array() && keys[0].size() >= 2 &&
                keys[0].size() <= 5)
                c.width = static_cast<int>(keys[0].size()) - 1;
            ReadKeys(keys, c, static_cast<size_t>(c.width), where + ".keys", source);
            if (!c.times.empty()) {
                lastKey = std::max(lastKey, c.times.back());
                clip->curves.push_back(std::move(c));
            }
        }
    }
    // The last key over all curves sets the length unless the file gives a positive one, which may
    // be shorter or longer than the keys.
    clip->length = lastKey;
    if (const auto len = doc.find("length"); len != doc.end()) {
        if (float l; JsonFloat(*len, l) && l > 0) {
            clip->length = l;
        } else {
            Warn(source, "field length is not a positive number; using the last key time");
        }
    }
    if (const auto events = doc.find("events"); events != doc.end() && events->is_array()) {
        for (size_t i = 0; i < events->size(); ++i) {
            const auto& ej = (*events)[i];
            const std::string where = "events[" + std::to_string(i) + "]";
            float time = 0;
            // The order of the tests matters: indexing a const JSON object by a key it lacks is
            // undefined, so `contains` must come first.
            if (!ej.is_object() || !ej.contains("time") || !JsonFloat(ej["time"], time) ||
                !ej.contains("function") || !ej["function"].is_string() ||
                ej["function"].get<std::string>().empty()) {
                Warn(source, where + " needs a finite time and a function name; skipped");
                continue;
            }
            ClipEvent e;
            // Keeps the event where play can reach it: at length 2, a time of 5 becomes 2 and a
            // time of -1 becomes 0.
            e.time = std::clamp(time, 0.0f, std::max(clip->length, 0.0f));
            e.function = ej["function"].get<std::string>();
            e.message = InternMessage(e.function);
            // A misspelt function would reach nobody and say nothing: say it once, at load.
            if (!TypeRegistry::Get().AnyTypeReceives(e.function))
                Warn(source, where + ": no component type receives the function '" + e.function + "'");
            if (const auto f = ej.find("float"); f != ej.end()) {
                if (JsonFloat(*f, e.floatParameter)) {
                    e.hasFloat = true;
                } else {
                    Warn(source, where + ".float is not a finite number; ignored");
                }
            }
            clip->events.push_back(std::move(e));
        }
        // A stable sort keeps events of equal time in file order. Their index then settles ties in
        // CollectEventPasses, so they also fire in that order.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    // A zero-length clip would divide by zero in normalised time; treat it as one frame long.
    clip->length = std::max(clip->length, 1.0f / 60.0f);
    return clip;
}

} // namespace

// An exception thrown while reading becomes a log line and a null clip, so callers need to test
// only for null.
ClipPtr ClipFromJson(const nlohmann::json& doc, const std::string& source) {
    try {
        return ReadClip(doc, source);
    } catch (const std::exception& e) {
        Log::Error("animation clip " + source + ": " + e.what());
        return nullptr;
    }
}

ClipPtr LoadClipFile(const std::string& path) {
    nlohmann::json doc;
    std::string error;
    if (!ReadJsonFile(path, "animation clip " + path, doc, error)) {
        Log::Error(error);
        return nullptr;
    }
    auto clip = ClipFromJson(doc, path);
    if (clip && clip->name.empty()) {
        // ReadClip created the object as non-const and nobody else holds it yet, so writing the
        // name through the cast is allowed. A file "walk.json" without a name of its own gives
        // "walk".
        auto mut = std::const_pointer_cast<AnimationClip>(clip);
        const auto slash = path.find_last_of('/');
        std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        if (const auto ext = base.rfind(".json"); ext != std::string::npos) {
            base.resize(ext);
        }
        mut->name = base;
    }
    return clip;
}

} // namespace dz

#pragma once
// Keyframed clips: curves over local position, rotation and scale of descendants (addressed by
// their path below the animated object, "" being the object itself) and over float fields of
// components, plus timed events. Loaded from JSON in data/animations/.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Message.h"

#include <memory>
#include <string>
#include <vector>

namespace dz {

enum class WrapMode { Once, Loop, PingPong, ClampForever };

// Reads "once", "loop", "pingpong"/"ping-pong", "clampforever"/"clamp-forever"; false if unknown.
bool ParseWrapMode(std::string_view text, WrapMode& out);
const char* WrapModeName(WrapMode mode);

enum class CurveProperty { Position, Rotation, Scale, Float };

struct AnimationCurve {
    std::string path; // relative path of the driven transform ("" = the animated object)
    CurveProperty property = CurveProperty::Position;
    std::string component; // Float curves only: component type name
    std::string field;     // Float curves only: reflected field name
    // Float curves only: numbers per key. 1 drives a number or bool field; 2, 3 and 4 drive a
    // vector or colour field (an interface element's anchored position, size or colour).
    int width = 1;
    std::vector<float> times;      // ascending
    std::vector<glm::vec4> values; // position/scale xyz, rotation quaternion xyzw, field values from x

    // Value at clip time t (clamped to the first and last key); rotation keys are slerped along
    // the shorter arc, everything else is linear.
    glm::vec4 Evaluate(float t) const;
    // Rotation curves: flips keys onto the shorter arc from their predecessor and caches each
    // segment's angle, so sampling needs no acos. Called by the loader; call it after editing keys.
    void Prepare();
    std::vector<float> segmentAngle; // radians between key i and i + 1 (rotation curves)
};

struct ClipEvent {
    float time = 0;
    std::string function; // method called through the named-message system
    bool hasFloat = false;
    float floatParameter = 0;
    MessageId message; // the function's interned name
};

struct AnimationClip {
    std::string name;
    float length = 0;                   // seconds; never below a tiny positive value once loaded
    WrapMode wrapMode = WrapMode::Once; // default wrap for states made from this clip
    int layer = 0;                      // default layer of states made from this clip
    std::vector<AnimationCurve> curves;
    std::vector<ClipEvent> events; // sorted by time
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

// Builds a clip from its JSON form; `source` names the file in log lines. Bad keys, fields or
// numbers are logged and skipped; returns null only when the document is not an object.
// The events a state passes when its time goes from `from` to `to` (unwrapped state time, either
// direction) under the wrap mode, as (pass time, event index) in the order of play. A pass at the
// point play arrives at counts; the point it left counts only when includeFrom (play started there).
void CollectEventPasses(const AnimationClip& clip, WrapMode mode, float from, float to, bool includeFrom,
                        std::vector<std::pair<float, int>>& passes);

ClipPtr ClipFromJson(const nlohmann::json& doc, const std::string& source);
ClipPtr LoadClipFile(const std::string& path);

} // namespace dz

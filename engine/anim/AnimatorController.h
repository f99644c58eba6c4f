#pragma once
// An animator state machine as data (data/animators/<name>.json): parameters, layers of states
// (one clip, or a 1-D blend of clips by a float parameter) with names and tags, and transitions
// with conditions, exit times and durations, including transitions from any state.

#include "engine/anim/AnimationClip.h"

#include <memory>
#include <string>
#include <vector>

namespace dz {

enum class ParamType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    ParamType type = ParamType::Float;
    float defaultValue = 0; // bools and triggers: 0 or 1
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct AnimatorMotion {
    ClipPtr clip;
    float threshold = 0; // position on the blend parameter
};

struct AnimatorStateDef {
    std::string name;
    std::string tag;
    int nameHash = 0, fullPathHash = 0, tagHash = 0;
    std::vector<AnimatorMotion> motions; // one for a clip state; several, by threshold, for a blend
    int blendParameter = -1;
    float speed = 1;
    int speedParameter = -1; // multiplies speed when set
    bool loop = true;
};

struct AnimatorTransitionDef {
    int from = -1; // -1: any state
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;               // normalised time of the source state
    float duration = 0.25f;           // seconds
    float offset = 0;                 // normalised start time in the destination
    bool canTransitionToSelf = false; // any-state transitions only
};

struct AnimatorLayerDef {
    std::string name;
    float weight = 1;
    std::vector<std::string> mask; // paths the layer drives (and below); empty = all
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransitionDef> transitions; // any-state ones first, then in file order
    int defaultState = 0;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayerDef> layers;
    std::string rootMotionPath;           // the transform whose motion is root motion ("" = the object)
    std::string lookAtHead;               // head bone path for the look-at
    std::vector<std::string> lookAtSpine; // spine bones, root first

    int FindParameter(std::string_view n) const;
};

using ControllerPtr = std::shared_ptr<const AnimatorController>;

// The hash used for state names, full paths ("Base Layer.Idle") and tags.
int StringToHash(std::string_view s);

// Builds a controller; clips come from the clip library by name. Bad entries are logged (naming
// `source`) and skipped; null only when no usable layer is left.
ControllerPtr ControllerFromJson(const nlohmann::json& doc, const std::string& source);
// Loads data/animators/<name>.json (beside the clip library's folder), cached by name.
ControllerPtr LoadController(const std::string& name);

} // namespace dz

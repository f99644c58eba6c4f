#pragma once
// The running state of an animator controller: parameter values, each layer's current state,
// the transition under way, the blended pose, root motion and the clip events passed.
//
// Update order per call: time moves on for the current (and next) state, transitions are
// checked (any-state ones first, then the current state's, in order; the first that holds is
// taken and the triggers it tested are consumed), then Evaluate blends the pose.

#include "engine/anim/AnimatorController.h"
#include "engine/anim/PoseBlender.h"

#include <string_view>
#include <vector>

namespace dz {

struct AnimatorStateInfo {
    int nameHash = 0;
    int fullPathHash = 0;
    int tagHash = 0;
    float normalizedTime = 0; // whole part counts the loops done
    float length = 0;         // seconds of one pass at speed 1
    float speed = 1;
    bool loop = false;
    const AnimatorStateDef* def = nullptr;

    bool IsName(std::string_view n) const;
    bool IsTag(std::string_view t) const { return StringToHash(t) == tagHash; }
};

struct AnimatorEvent {
    const ClipEvent* event;
};

class AnimatorMachine {
public:
    void SetController(ControllerPtr controller);
    const AnimatorController* Controller() const { return controller.get(); }
    const ControllerPtr& SharedController() const { return controller; }

    // Parameters, by index (fast) or by name (a short linear search). Unknown names are logged once.
    int ParameterIndex(std::string_view name) const;
    void SetFloat(int p, float v);
    void SetInt(int p, int v) { SetFloat(p, static_cast<float>(v)); }
    void SetBool(int p, bool v) { SetFloat(p, v ? 1.0f : 0.0f); }
    void SetTrigger(int p) { SetFloat(p, 1.0f); }
    void ResetTrigger(int p) { SetFloat(p, 0.0f); }
    float GetFloat(int p) const;
    int GetInt(int p) const { return static_cast<int>(GetFloat(p)); }
    bool GetBool(int p) const { return GetFloat(p) != 0.0f; }

    int LayerCount() const { return static_cast<int>(layers.size()); }
    void SetLayerWeight(int layer, float w);
    float LayerWeight(int layer) const;
    AnimatorStateInfo CurrentState(int layer) const;
    AnimatorStateInfo NextState(int layer) const; // empty (hash 0) when not in a transition
    bool IsInTransition(int layer) const;
    // Jumps to a state by name or full path at a normalised time (no blend).
    bool Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    bool CrossFade(std::string_view state, float seconds, int layer = 0, float normalizedTime = 0);

    bool applyRootMotion = false;
    float speed = 1;

    void Update(float dt);
    void Evaluate(PoseBlender& pose);
    const ChannelTable& Channels() const { return channels; }
    const std::vector<AnimatorEvent>& Events() const { return events; }
    // Root motion of the last Update, in the animated object's own frame (when applyRootMotion).
    glm::vec3 DeltaPosition() const { return deltaPosition; }
    glm::quat DeltaRotation() const { return deltaRotation; }

private:
    struct Motion {
        ClipPtr clip;
        std::vector<int> channelOfCurve;          // -1 outside the layer's mask or root motion
        int rootPosition = -1, rootRotation = -1; // root-motion curves of the clip
    };
    struct Playing {
        int state = -1;
        float normalizedTime = 0;
        float previousTime = 0;
        bool fresh = true; // just entered: events at its start time fire
    };
    struct Layer {
        const AnimatorLayerDef* def = nullptr;
        float weight = 1;
        Playing current, next;
        bool inTransition = false;
        float transitionTime = 0, transitionDuration = 0;
        std::vector<std::vector<int>> motions; // per state: indices into `motionTable`
    };

    float StateSpeed(const AnimatorStateDef& s) const;
    float StateLength(const Layer& layer, int state) const;
    void MotionWeights(const AnimatorStateDef& s, std::vector<float>& out) const;
    void AdvancePlaying(Layer& layer, Playing& p, float dt);
    bool ConditionsHold(const AnimatorTransitionDef& t) const;
    bool ExitTimeReached(const Layer& layer, const AnimatorTransitionDef& t) const;
    void StartTransition(Layer& layer, const AnimatorTransitionDef& t);
    void AddStateEvents(const Layer& layer, const Playing& p, float stateWeight);
    void AddRootMotion(const Layer& layer, const Playing& p, float weight);
    void SampleState(PoseBlender& pose, const Layer& layer, const Playing& p, float weight);
    float WrappedClipTime(const AnimatorStateDef& s, const Motion& m, float normalizedTime) const;
    int FindStateByName(const Layer& layer, std::string_view name) const;
    AnimatorStateInfo InfoOf(const Layer& layer, const Playing& p) const;

    ControllerPtr controller;
    std::vector<float> params;
    std::vector<Layer> layers;
    std::vector<Motion> motionTable;
    ChannelTable channels;
    std::vector<AnimatorEvent> events;
    std::vector<std::pair<float, int>> passes;
    mutable std::vector<float> weightScratch;
    glm::vec3 deltaPosition{0};
    glm::quat deltaRotation{1, 0, 0, 0};
    glm::vec4 rootRotationSum{0};
};

} // namespace dz

#pragma once
// The animator component: runs a state machine from data/animators/<controller>.json on the
// object and its descendants. Root motion, when applied, moves the object (or is handed to
// onAnimatorMove, which then moves it, e.g. through its character mover). The look-at turns the
// controller's spine and head bones toward a point after sampling.

#include "engine/anim/AnimatorMachine.h"
#include "engine/anim/LookAtSolver.h"
#include "engine/anim/PoseTargets.h"
#include "engine/core/Component.h"

#include <functional>
#include <string>
#include <vector>

namespace dz {

class AnimationSystem;

class Animator : public Component {
public:
    // Scene data.
    std::string controller;       // name of the state machine in data/animators
    bool applyRootMotion = false; // move the object by its clips' root motion
    float speed = 1;              // play speed of the whole machine

    static void Reflect(TypeBuilder<Animator>& t);

    // Parameters by name (unknown names are logged once each) or by index (ParameterIndex).
    int ParameterIndex(std::string_view name) const;
    void SetFloat(std::string_view name, float v);
    void SetInteger(std::string_view name, int v);
    void SetBool(std::string_view name, bool v);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;

    void SetLayerWeight(int layer, float weight) { machine.SetLayerWeight(layer, weight); }
    float GetLayerWeight(int layer) const { return machine.LayerWeight(layer); }
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const { return machine.CurrentState(layer); }
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const { return machine.NextState(layer); }
    bool IsInTransition(int layer) const { return machine.IsInTransition(layer); }
    bool Play(std::string_view state, int layer = 0, float normalizedTime = 0) {
        return machine.Play(state, layer, normalizedTime);
    }
    bool CrossFade(std::string_view state, float seconds, int layer = 0, float normalizedTime = 0) {
        return machine.CrossFade(state, seconds, layer, normalizedTime);
    }

    // Look-at: kept until changed; weight 0 switches it off.
    void SetLookAtPosition(const glm::vec3& p) { lookAtPosition = p; }
    void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1, float eyesWeight = 0,
                         float clampWeight = 0.5f);

    // Root motion of the last frame, in world space.
    glm::vec3 deltaPosition() const { return worldDeltaPosition; }
    glm::quat deltaRotation() const { return worldDeltaRotation; }
    // When set, root motion is handed to it instead of moving the object.
    std::function<void(Animator&)> onAnimatorMove;
    // Moves an object by a root-motion step (world delta, then turn); returns false when the
    // object has nothing to move it (no character mover), so the transform is moved instead.
    using RootMotionDriver = bool (*)(GameObject& object, const glm::vec3& delta, const glm::quat& turn);
    static void SetRootMotionDriver(RootMotionDriver driver);

    // Runs this machine from now on (from its default states), bound to this object's bones.
    void SetController(ControllerPtr controller);
    AnimatorMachine& Machine() { return machine; }
    void Step(float dt);

    void OnCreate() override;
    void OnDestroy() override;

private:
    int Param(std::string_view name) const;
    void ApplyLookAt();
    std::string Owner() const;

    AnimatorMachine machine;
    PoseBlender pose;
    PoseTargets targets;
    std::vector<Ref<GameObject>> spineBones;
    Ref<GameObject> headBone;
    glm::vec3 lookAtPosition{0};
    LookAtWeights lookAt;
    glm::vec3 worldDeltaPosition{0};
    glm::quat worldDeltaRotation{1, 0, 0, 0};
    mutable std::vector<std::string> warned;
    std::vector<AnimatorEvent> eventScratch;
    std::vector<MessageId> unreceived; // event names already reported as unreceived
    AnimationSystem* system = nullptr;
};

} // namespace dz

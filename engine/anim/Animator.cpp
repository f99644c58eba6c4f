/*
 * Drives an object's bones from a state machine, with optional root motion and look-at on top.
 * SetController loads the machine, binds its channels to the descendants and finds the look-at
 * bones; OnCreate runs it once. The AnimationSystem then calls Step each frame while the component
 * is active: machine, pose, root motion, look-at and events, in an order where later stages build
 * on earlier ones. Parameter calls by name go through Param, which turns the name into an index
 * for the machine.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace dz {

namespace {
// One driver serves all animators. The constant initialiser is in place before any dynamic
// initialisation, so a static object in another source file can install its driver at start-up
// without having it overwritten.
Animator::RootMotionDriver gRootMotionDriver = nullptr;
} // namespace

void Animator::SetRootMotionDriver(RootMotionDriver driver) {
    gRootMotionDriver = driver;
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
    DZ_FIELDS(t, controller, applyRootMotion, speed);
    // The base layer's current state, for probes: its name ("" without a controller) and
    // normalised time.
    t.Readout<std::string>("state", [](const Animator& a) {
        const AnimatorStateInfo s = a.GetCurrentAnimatorStateInfo(0);
        return s.def ? s.def->name : std::string();
    });
    t.Readout<float>("stateTime",
                     [](const Animator& a) { return a.GetCurrentAnimatorStateInfo(0).normalizedTime; });
    t.Readout<bool>("inTransition", [](const Animator& a) { return a.IsInTransition(0); });
    t.InternalRef(&Animator::spineBones).InternalRef(&Animator::headBone); // bound on creation
}

DZ_REGISTER_COMPONENT(Animator)

std::string Animator::Owner() const {
    return "Animator on '" + gameObject().name + "'";
}

// With no controller named, the one the machine already holds is set again, so that the targets
// and look-at bones are bound to this object. A name that fails to load passes null on to
// SetController.
void Animator::OnCreate() {
    system = &AnimationSystem::Attach(world());
    system->Add(*this);
    if (!controller.empty()) {
        ControllerPtr ctl = LoadController(controller);
        if (!ctl) {
            Log::Warning(Owner() + ": no usable state machine named '" + controller + "'");
        }
        SetController(std::move(ctl));
    } else {
        SetController(machine.SharedController());
    }
}

// The machine must take the controller first, since the binding reads its channels. Old look-at
// bones are cleared before the early return, so a null controller leaves none behind.
void Animator::SetController(ControllerPtr ctl) {
    machine.SetController(std::move(ctl));
    targets.Bind(gameObject(), machine.Channels(), pose, Owner());
    spineBones.clear();
    headBone.Reset();
    const AnimatorController* c = machine.Controller();
    if (!c) {
        return;
    }
    for (const auto& path : c->lookAtSpine) {
        if (GameObject* o = gameObject().FindDescendant(path)) {
            spineBones.emplace_back(o);
        } else {
            Log::Warning(Owner() + ": look-at spine bone '" + path + "' is not below the object");
        }
    }
    if (!c->lookAtHead.empty()) {
        headBone = Ref<GameObject>(gameObject().FindDescendant(c->lookAtHead));
        if (!headBone) {
            Log::Warning(Owner() + ": look-at head bone '" + c->lookAtHead + "' is not below the object");
        }
    }
}

void Animator::OnDestroy() {
    if (system) {
        system->Remove(*this);
        system->Release();
        system = nullptr;
    }
}

// An unknown name, or no controller at all, gives -1, which the setters and getters hand on to the
// machine. The warning comes once per name, as callers may ask every frame.
int Animator::Param(std::string_view name) const {
    const AnimatorController* c = machine.Controller();
    const int i = c ? c->FindParameter(name) : -1;
    if (i < 0 && std::find(warned.begin(), warned.end(), name) == warned.end()) {
        warned.emplace_back(name);
        Log::Warning(Owner() + ": no animator parameter named '" + std::string(name) + "'");
    }
    return i;
}

int Animator::ParameterIndex(std::string_view name) const {
    return Param(name);
}
void Animator::SetFloat(std::string_view name, float v) {
    machine.SetFloat(Param(name), v);
}
void Animator::SetInteger(std::string_view name, int v) {
    machine.SetInt(Param(name), v);
}
void Animator::SetBool(std::string_view name, bool v) {
    machine.SetBool(Param(name), v);
}
void Animator::SetTrigger(std::string_view name) {
    machine.SetTrigger(Param(name));
}
void Animator::ResetTrigger(std::string_view name) {
    machine.ResetTrigger(Param(name));
}
float Animator::GetFloat(std::string_view name) const {
    return machine.GetFloat(Param(name));
}
int Animator::GetInteger(std::string_view name) const {
    return machine.GetInt(Param(name));
}
bool Animator::GetBool(std::string_view name) const {
    return machine.GetBool(Param(name));
}

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight,
                               float clampWeight) {
    // Clamping alone would let a NaN through, so anything not finite, infinity included, counts as
    // 0.
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    lookAt = {unit(weight), unit(bodyWeight), unit(headWeight), unit(eyesWeight), unit(clampWeight)};
}

void Animator::ApplyLookAt() {
    if (lookAt.weight <= 0 || (!headBone && spineBones.empty())) {
        return;
    }
    // Both spine and head are measured against the object's own forward direction, not the bone's.
    const glm::vec3 bodyForward = transform().forward();
    const float maxAngle = LookAtMaxAngle(lookAt.clampWeight);
    if (!spineBones.empty() && lookAt.bodyWeight > 0) {
        // The spine bones split the body's part evenly: weight 0.8, body weight 0.5 and two bones
        // give 0.2 each.
        const float share = lookAt.weight * lookAt.bodyWeight / static_cast<float>(spineBones.size());
        // Each bone's rotation is read just before it is turned, so a bone below an earlier one
        // starts from where that turn left it. The head comes last for the same reason.
        for (auto& bone : spineBones) {
            if (GameObject* b = bone.Get()) {
                Transform& t = b->transform;
                t.SetRotation(
                    LookAtTurn(t.rotation(), t.position(), lookAtPosition, share, bodyForward, maxAngle));
            }
        }
    }
    if (GameObject* h = headBone.Get(); h && lookAt.headWeight > 0) {
        Transform& t = h->transform;
        t.SetRotation(LookAtTurn(t.rotation(), t.position(), lookAtPosition,
                                 lookAt.weight * lookAt.headWeight, bodyForward, maxAngle));
    }
}

void Animator::Step(float dt) {
    machine.applyRootMotion = applyRootMotion;
    // A speed that is not finite would spoil the machine's time, so it plays at normal speed
    // instead.
    machine.speed = std::isfinite(speed) ? speed : 1.0f;
    machine.Update(dt);
    machine.Evaluate(pose);
    targets.Apply(machine.Channels(), pose);
    // Cleared every step, so the deltas read as no movement while root motion is off.
    worldDeltaPosition = glm::vec3(0);
    worldDeltaRotation = glm::quat(1, 0, 0, 0);
    if (applyRootMotion) {
        Transform& t = transform();
        // The machine's delta is in the object's space: scale first, then rotate. A step of (0, 0,
        // 1) on an object scaled by 2 and turned 90 degrees about y becomes (2, 0, 0).
        worldDeltaPosition = t.rotation() * (machine.DeltaPosition() * t.lossyScale());
        worldDeltaRotation = machine.DeltaRotation();
        // The callback takes over the movement entirely when set. Next comes the driver, which
        // returns false if it cannot handle this object, and only then is the transform moved
        // directly.
        if (onAnimatorMove) {
            onAnimatorMove(*this);
        } else if (!(gRootMotionDriver &&
                     gRootMotionDriver(gameObject(), worldDeltaPosition, worldDeltaRotation))) {
            t.SetPositionAndRotation(t.position() + worldDeltaPosition, t.rotation() * worldDeltaRotation);
        }
    }
    // Has to follow both the pose, which would overwrite the turned bones, and the root motion,
    // which moves the object they are aimed from.
    ApplyLookAt();
    const auto& fired = machine.Events();
    if (fired.empty()) {
        return;
    }
    // Events are delivered from a copy, because a receiver may call back into this animator and
    // change the machine's list during the loop.
    eventScratch.assign(fired.begin(), fired.end());
    for (const AnimatorEvent& e : eventScratch) {
        const ClipEvent& ev = *e.event;
        DeliverClipEvent(gameObject(), ev, unreceived, "Animator");
    }
}

} // namespace dz

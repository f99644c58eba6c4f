/*
 * Chooses and blends the clips of two bodies, the seen one and its shadow, from how the player
 * moves. In the update, Measure refreshes the shared motion state, and Airborne or Locomotion
 * picks clips and sets a twist target from it. In the late update, Twist and PostureOffset work on
 * top of the posed skeleton, and the shadow also bends its spine toward the aim. The turn measured
 * in one late update steers the next update's choice of clip.
 */
#include "game/weapons/AnimationsNew.h"

#include "engine/anim/Animation.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Interpolation.h"
#include "engine/math/Numeric.h"
#include "engine/math/Rotation.h"
#include "engine/physics/CharacterMover.h"
#include "game/player/PlayerController.h"

#include <algorithm>
#include <cmath>

namespace dz {
namespace {

const InputId kAim("Fire2");

} // namespace

// ---- the seen body ----

void AnimationsNew::OnCreate() {
    tr = palyer;
    // Without this seed the first measured velocity would be a jump from the default position to
    // the player's.
    if (tr)
        lastPosition = tr->transform.position();
}

// An empty name or a clip the animation does not have is skipped, so a body may leave some clips
// unset.
void AnimationsNew::SetSpeed(const std::string& clip, float speed) {
    if (anim && !clip.empty())
        if (ClipState* s = anim->State(clip))
            s->speed = speed;
}

void AnimationsNew::SetLayer(const std::string& clip, int layer) {
    if (anim && !clip.empty())
        if (ClipState* s = anim->State(clip))
            s->layer = layer;
}

void AnimationsNew::CrossFade(const std::string& clip, float seconds) {
    if (anim && !clip.empty())
        anim->CrossFade(clip, seconds);
}

void AnimationsNew::OnStart() {
    // Scene data fills the player reference after creation: take it now if creation saw none.
    if (!tr && palyer) {
        tr = palyer;
        lastPosition = tr->transform.position();
    }
    for (const std::string* clip : {&walkForward, &walkBackwards, &strafeLeft, &strafeRight})
        SetSpeed(*clip, 1.3f);
    SetSpeed(runForward, 1.2f);
    SetSpeed(turnAnim, 1.5f);
    // Seeded so that the first late update does not see the whole starting yaw as a turn.
    lastYRotation = transform().eulerAngles().y;
}

// Both bodies call this first in their update. It returns false, leaving the previous values in
// place, when the player or its controller is missing or no time has passed, since the velocity is
// divided by dt.
bool AnimationsNew::Measure(float& moverSpeed) {
    const float dt = Time::DeltaTime();
    if (!tr || !con || !(dt > 0))
        return false;
    const Transform& player = tr->transform;
    const glm::vec3 position = player.position();
    velocity = (position - lastPosition) / dt;
    localVelocity = player.InverseTransformDirection(velocity);
    localVelocity.y = 0.0f;
    // Zero is straight ahead, 90 to the right, -90 to the left and 180 straight back: equal speed
    // forward and right gives 45.
    angle = glm::degrees(std::atan2(localVelocity.x, localVelocity.z));
    lastPosition = position;
    controllerState = con->state;
    grounded = con->grounded;
    // Speed comes from the mover while direction comes from the change of position; with no mover
    // the speed counts as 0.
    moverSpeed = controller ? glm::length(controller->velocity()) : 0.0f;
    return true;
}

void AnimationsNew::Airborne() {
    lowerBodyDeltaAngleTarget = 0.0f;
    // Rising fast shows the take-off, falling fast the reach for the ground.
    const float vertical = controller ? controller->velocity().y : 0.0f;
    // The jump clips are posed by vertical speed, not played by time: kJumpRise gives their start,
    // kJumpFall their end, and a speed halfway between them gives 0.5.
    const float t = std::clamp(InverseLerp(kJumpRise, kJumpFall, vertical), 0.0f, 1.0f);
    if (anim && !standingJump.empty()) {
        anim->SetNormalizedTime(standingJump, t);
        anim->CrossFade(standingJump, 0.8f);
    }
    if (anim && !runJump.empty()) {
        anim->SetNormalizedTime(runJump, t);
        anim->CrossFade(runJump, 0.2f);
    }
}

// Turns the legs into a diagonal step: an angle of 45 gives kTwist, -45 gives -kTwist, and
// anything from -25 to 25 counts as straight ahead.
void AnimationsNew::ForwardTwist() {
    lowerBodyDeltaAngleTarget = angle < -25.0f ? -kTwist : angle > 25.0f ? kTwist : 0.0f;
}

// The signs are the reverse of ForwardTwist, because legs that step backwards point away from the
// motion: back and right, at 135, gives -kTwist. Straight back and pure sideways lie outside both
// ranges and give 0.
void AnimationsNew::BackwardTwist() {
    if (angle > 115.0f && angle < 155.0f)
        lowerBodyDeltaAngleTarget = -kTwist;
    else if (angle > -155.0f && angle < -115.0f)
        lowerBodyDeltaAngleTarget = kTwist;
    else
        lowerBodyDeltaAngleTarget = 0.0f;
}

// The mover's speed m decides between standing still, walking and running, while the local
// velocity decides the direction.
void AnimationsNew::Locomotion(float m) {
    if (m < 1.0f) {
        if (controllerState == PlayerController::kProne)
            return;
        // Turning on the spot blends the turn clip in and returns, so neither the idle clip nor a
        // new twist target is set on that frame.
        if (turnSpeed != 0.0f) {
            if (anim && !turnAnim.empty())
                anim->Blend(turnAnim, 0.5f);
            return;
        }
    }
    const float z = localVelocity.z;
    const float x = localVelocity.x;
    // Forward and back are tested before the sides, so a diagonal uses the forward or backward
    // clip and leaves the slant to the twist. Crouching reacts from 0.2 and standing from 1, as
    // crouched movement is slower.
    if (controllerState == PlayerController::kCrouching) {
        if (z > 0.2f) {
            CrossFade(crouchWalkForward, 0.5f);
            ForwardTwist();
        } else if (z < -0.2f) {
            CrossFade(crouchWalkBackwards, 0.4f);
            BackwardTwist();
        } else if (x < -0.2f) {
            CrossFade(crouchWalkLeft, 0.5f);
            lowerBodyDeltaAngleTarget = 0.0f;
        } else if (x > 0.2f) {
            CrossFade(crouchWalkRight, 0.5f);
            lowerBodyDeltaAngleTarget = 0.0f;
        } else {
            CrossFade(crouchIdle, 0.6f);
            lowerBodyDeltaAngleTarget = 0.0f;
        }
    } else if (controllerState == PlayerController::kStanding) {
        // At kRunSpeed and above only the forward direction has a clip of its own; backwards and
        // sideways the clip already playing goes on, though the twist target is still updated.
        const bool walking = m < kRunSpeed;
        if (z > 1.0f) {
            CrossFade(walking ? walkForward : runForward, 0.2f);
            ForwardTwist();
        } else if (z < -1.0f) {
            if (walking)
                CrossFade(walkBackwards, 0.2f);
            BackwardTwist();
        } else if (x < -1.0f) {
            if (walking)
                CrossFade(strafeLeft, 0.5f);
            lowerBodyDeltaAngleTarget = 0.0f;
        } else if (x > 1.0f) {
            if (walking)
                CrossFade(strafeRight, 0.5f);
            lowerBodyDeltaAngleTarget = 0.0f;
        } else {
            CrossFade(idleAnim, 0.3f);
            lowerBodyDeltaAngleTarget = 0.0f;
        }
    }
    // Prone and moving: the prone clip goes on.
}

void AnimationsNew::OnUpdate() {
    float m = 0.0f;
    if (!Measure(m))
        return;
    if (controllerState == PlayerController::kProne)
        CrossFade(proneIdle, pronefade);
    if (!grounded) {
        Airborne();
        return;
    }
    Locomotion(m);
}

// Covers about 3 * dt of the remaining angle per frame, the short way round. The turn is
// multiplied onto the bones' present rotation, so it relies on the animation writing a fresh pose
// each frame; otherwise the turns would add up.
void AnimationsNew::Twist() {
    lowerBodyDeltaAngle = LerpAngle(lowerBodyDeltaAngle, lowerBodyDeltaAngleTarget, Time::DeltaTime() * 3.0f);
    // After the clips' pose: the legs turn with the hips, the chest turns back so it keeps facing.
    const glm::quat q = glm::angleAxis(glm::radians(lowerBodyDeltaAngle), glm::vec3(0, 1, 0));
    if (rootBone)
        rootBone->transform.SetRotation(q * rootBone->transform.rotation());
    if (upperBodyBone)
        upperBodyBone->transform.SetRotation(glm::inverse(q) * upperBodyBone->transform.rotation());
}

void AnimationsNew::PostureOffset() {
    const glm::vec3 target = controllerState == PlayerController::kProne       ? pronePos
                             : controllerState == PlayerController::kCrouching ? crouchPos
                                                                               : standPos;
    const glm::vec3 now = transform().localPosition();
    // The factor reaches 1 at a quarter of a second, so a long frame lands on the target instead
    // of passing it. Nothing is written once the offset has arrived.
    if (now != target)
        transform().SetLocalPosition(Lerp(now, target, std::clamp(Time::DeltaTime() * 4.0f, 0.0f, 1.0f)));
}

void AnimationsNew::OnLateUpdate() {
    const float yaw = transform().eulerAngles().y;
    // Degrees turned since the last frame, not per second. DeltaAngle takes the short way, so
    // going from 350 to 10 counts as 20.
    turnSpeed = DeltaAngle(lastYRotation, yaw);
    lastYRotation = yaw;
    Twist();
    PostureOffset();
}

// ---- the shadow body ----

void AnimationsShadowNew::OnStart() {
    // The base must run first: it sets the clip speeds and seeds the yaw, and the lines below add
    // only what differs for the shadow.
    AnimationsNew::OnStart();
    pronefade = 0.4f;
    for (const std::string* clip : {&runForward, &standingJump, &runJump, &idleAim, &turnAnim})
        SetLayer(*clip, kUpperLayer);
    for (const std::string* clip : {&crouchIdle, &crouchWalkForward, &crouchWalkBackwards})
        SetLayer(*clip, 0);
    if (anim && upperBodyBone && !idleAim.empty())
        anim->AddMixingTransform(idleAim, upperBodyBone->transform);
    SetSpeed(proneIdle, 0.1f);
}

void AnimationsShadowNew::OnUpdate() {
    float m = 0.0f;
    if (!Measure(m))
        return;
    const bool prone = controllerState == PlayerController::kProne;
    if (prone)
        CrossFade(proneIdle, pronefade);
    // The shadow fades in the aim clip along with the leg clips, and unlike the seen body it keeps
    // the prone clip alone when prone off the ground.
    if (grounded) {
        CrossFade(idleAim, 0.3f);
        Locomotion(m);
    } else if (!prone) {
        Airborne();
    }
}

void AnimationsShadowNew::BendSpine() {
    if (aimTarget && aimPivot) {
        const glm::vec3 d = aimTarget->transform.position() - aimPivot->transform.position();
        const float len = glm::length(d);
        // Guards the division when target and pivot coincide; the last pitch is then kept. A
        // target 1 higher at a distance of 2 gives asin(0.5), or 30 degrees.
        if (len > 1e-6f) {
            const float pitch = glm::degrees(std::asin(std::clamp(d.y / len, -1.0f, 1.0f)));
            aimAngleY = Lerp(aimAngleY, pitch, Time::DeltaTime() * 8.0f);
        }
    }
    // The limit holds only while the aim button is up; when aiming, the spine follows the full
    // pitch.
    if (!Input::GetButton(kAim))
        aimAngleY = std::clamp(aimAngleY, -maxAngle, maxAngle);
    // Our figures' spines bend forward about their x axis (positive bends down), so the bend
    // toward the aim goes there: half of it on each of the lower two bones, all of it on the top.
    auto bend = [](const Ref<GameObject>& bone, float degrees) {
        if (!bone)
            return;
        // The world pitch is replaced, not added to, so the bend cannot build up over frames. With
        // a pitch of 30 and adjust 0 the bones get -15, -15 and -30, negative being upward.
        glm::vec3 e = bone->transform.eulerAngles();
        e.x = -degrees;
        bone->transform.SetRotation(EulerToQuat(e));
    };
    bend(spineRot, aimAngleY * 0.5f - adjust);
    bend(spineRot2, aimAngleY * 0.5f - adjust);
    bend(spineRot3, aimAngleY - adjust);
    // The local corrections come after the world rotations, which would otherwise overwrite them.
    if (spineRot) {
        glm::vec3 e = spineRot->transform.localEulerAngles();
        e.z = adjustX;
        spineRot->transform.SetLocalRotation(EulerToQuat(e));
    }
    if (spineRot3) {
        glm::vec3 e = spineRot3->transform.localEulerAngles();
        // A third of the pitch, reversed, goes into the top bone's local yaw: 30 gives -10.
        e.y = aimAngleY / -3.0f;
        spineRot3->transform.SetLocalRotation(EulerToQuat(e));
    }
}

void AnimationsShadowNew::OnLateUpdate() {
    // The seen body measures the turn; the shadow takes it.
    if (anims)
        turnSpeed = anims->turnSpeed;
    lastYRotation = transform().eulerAngles().y;
    // Before Twist, which multiplies its turn onto the pose this leaves. Prone keeps the clip's
    // own spine.
    if (controllerState != PlayerController::kProne)
        BendSpine();
    Twist();
    PostureOffset();
}

// ---- fields ----

namespace {

// One list serves both classes, so a field added here is registered for the seen body and the
// shadow alike.
template <class T> void LocomotionFields(TypeBuilder<T>& t) {
    DZ_FIELDS(t, controller, anim, idleAnim, crouchIdle, proneIdle, walkForward, walkBackwards, strafeLeft,
              strafeRight, runForward, crouchWalkForward, crouchWalkBackwards, crouchWalkLeft,
              crouchWalkRight, runJump, standingJump, idleAim, rootBone, upperBodyBone, lowerBodyDeltaAngle,
              lowerBodyDeltaAngleTarget, grounded, controllerState, con, palyer, tr, lastPosition, velocity,
              localVelocity, angle, standPos, crouchPos, pronePos, tempPos, lastYRotation, turnSpeed,
              turnAnim);
    // The template keyword is required because t's type depends on T; without it the < would be
    // read as less-than.
    t.template Readout<float>("legTwist", [](const T& a) { return a.LegTwist(); });
}

} // namespace

void AnimationsNew::Reflect(TypeBuilder<AnimationsNew>& t) {
    LocomotionFields(t);
}

void AnimationsShadowNew::Reflect(TypeBuilder<AnimationsShadowNew>& t) {
    LocomotionFields(t);
    DZ_FIELDS(t, aimTarget, aimPivot, aimAngleY, spineRot, spineRot2, spineRot3, adjust, adjustX, maxAngle,
              anims);
}

DZ_REGISTER_COMPONENT(AnimationsNew)
DZ_REGISTER_COMPONENT(AnimationsShadowNew)

} // namespace dz

/*
 * Moves the player on foot, in the air, under a parachute and off ladders. Each update turns
 * input, posture and the last known ground contact into moveDirection, a velocity in units per
 * second; the late update hands it to the mover, whose answer sets grounded for the next frame.
 * While airborne the peak height is tracked, and the first grounded update turns the drop into a
 * soft landing or damage. Ladder, wall and parachute calls step in by writing moveDirection or the
 * flags that these steps read.
 */
#include "game/player/PlayerController.h"

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Rotation.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/player/AnimationsCamera.h"
#include "game/player/HealthControllerPlayer.h"
#include "game/player/PendingTypes.h"

#include "game/Messages.h"
#include <cmath>

namespace dz {

namespace {
const InputId kHorizontal("Horizontal");
const InputId kVertical("Vertical");
const InputId kMouseY("Mouse Y");
const InputId kSprint("Sprint");
const InputId kAim("Fire2");
const InputId kJump("Jump");
const InputId kCrouch("Crouch");
const InputId kGoProne("GoProne");
const InputId kSpace("Space");
const InputId kW("W");
constexpr glm::vec3 kWorldUp(0, 1, 0);
constexpr glm::vec3 kDown(0, -1, 0);
constexpr float kDiagonalFactor = 0.7071f;
// Headroom a posture change needs: standing up, and rising from prone to a crouch.
constexpr float kStandHeadroom = 1.6f;
constexpr float kCrouchHeadroom = 1.0f;
} // namespace

void PlayerController::OnStart() {
    cameraGO = world().FindWithTag("MouseControl");
    useladder = pending::LadderUse(gameObject());
    myTransform = &gameObject();
    if (!controller)
        controller = GetComponent<CharacterMover>();
    speed = static_cast<float>(walkSpeed);
    if (controller) {
        // Measured once, so crouching later does not shorten the ground ray. A height of 2 gives
        // 2.1, which reaches 1.1 below feet that stand 1 under the origin.
        rayDistance = 1.1f + 0.5f * controller->height;
        // Slightly under the mover's own limit, so sliding sets in just before the slope becomes
        // too steep to climb.
        slideLimit = controller->slopeLimit - 0.2f;
    }
    // Starting with a full count allows the very first jump at once.
    jumpTimer = antiBunnyHopFactor;
    walkRunPlayer = walkRunAnim ? walkRunAnim->GetComponent<Animation>() : Ref<Animation>();
    if (walkRunAnim) {
        if (Ref<Animation> anim = walkRunPlayer) {
            ClipPlayer& player = anim->Player();
            for (int i = 0; i < player.StateCount(); ++i)
                player.StateAt(i).wrapMode = WrapMode::Loop;
            anim->Stop();
        }
    }
    ladderState = kLadderNone;
}

void PlayerController::OnUpdate() {
    const float dt = Time::DeltaTime();
    // Holds for a single frame: it is set again only if a posture change is blocked during this
    // update.
    riseRefused = false;
    velMagnitude = controller ? glm::length(controller->velocity()) : 0.0f;
    float h = Input::GetAxis(kHorizontal);
    float v = Input::GetAxis(kVertical);
    // Full input on both axes would give a length of 1.414; the factor brings it back to 1.
    const float f = (h != 0.0f && v != 0.0f && limitDiagonalSpeed) ? kDiagonalFactor : 1.0f;

    // Contact with the ground or a canopy still held keeps the timer at 1, so a parachute can open
    // only after more than a second in the air without one.
    if (grounded || tempParachute) {
        parachuteTimer = 1.0f;
    } else {
        parachuteTimer -= dt;
        if (parachuteTimer < 0.0f && Input::GetKeyDown(kSpace))
            StartRoutine(SpawnParachute());
    }

    if (grounded)
        UpdateGrounded(h, v, f);
    else
        UpdateAirborne(h, v);

    // These run after movement, so a posture chosen now resizes the capsule this frame but changes
    // the walking speed only on the next.
    UpdateViewAnimations();
    UpdatePostureInput();
    UpdateCapsuleAndPivot(dt);

    if (ladderState == kLadderWeaponAway && grounded)
        ladderState = kLadderBackOnGround;
    // No gravity under the canopy: the descent is held at its own rate.
    if (!parachute)
        moveDirection.y -= gravity * dt;
}

void PlayerController::UpdateGrounded(float& h, float& v, float f) {
    // Ends the different gravity that pressing prone in mid-air may have set.
    gravity = baseGravity;
    const glm::vec3 position = transform().position();
    if (Physics::Raycast(position, kDown, &hit, rayDistance, kDefaultRayLayers))
        sliding = AngleBetween(hit.normal, kWorldUp) > slideLimit;

    // Sprinting waits until the view has risen to within 0.1 of standing height. Below that, run
    // is not touched here; the crouch and prone cases further down clear it.
    if (canRun && cameraGO && cameraGO->transform.localPosition().y > normalHeight - 0.1f) {
        if (Input::GetButton(kSprint)) {
            run = true;
            v = 1.0f; // a sprint always runs straight ahead at full input
        } else {
            run = false;
        }
    }

    // Runs once per landing, because only the airborne update sets falling again.
    if (falling) {
        falling = false;
        fallingDamageThreshold = state == kProne ? proneFDTreshold : normalFDTreshold;
        // The current position is written only while airborne, so it is still the last point
        // before touchdown. A peak of 12 and a last height of 7 make a drop of 5.
        fallDistance = highestPoint - currentPosition.y;
        if (fallDistance > fallingDamageThreshold)
            ApplyFallingDamage(fallDistance);
        // Drops of 0.1 or less, such as small steps, make no landing effect.
        if (fallDistance < fallingDamageThreshold && fallDistance > 0.1f && controllerHealth)
            controllerHealth->Grounded(state == kProne ? 2 : 1); // the note: 2 lands the body, 1 the feet
    }

    if (sliding) {
        // Finds the steepest way down by making the mirrored normal perpendicular to the slope's
        // normal. For a normal of (0.6, 0.8, 0) the mirrored vector (0.6, -0.8, 0) becomes (0.8,
        // -0.6, 0), which points downhill along the surface. The early return means there is no
        // walking or jumping while sliding.
        glm::vec3 n = hit.normal;
        glm::vec3 down(n.x, -n.y, n.z);
        Orthonormalise(n, down);
        moveDirection = down * slideSpeed;
        return;
    }

    // The order sets the priority: posture beats sprinting, and sprinting beats aiming, which
    // slows a standing player to crouch speed.
    if (state == kProne) {
        speed = static_cast<float>(proneSpeed);
        run = false;
    } else if (state == kCrouching) {
        speed = static_cast<float>(crouchSpeed);
        run = false;
    } else if (run) {
        speed = static_cast<float>(runSpeed);
    } else if (Input::GetButton(kAim)) {
        speed = static_cast<float>(crouchSpeed);
    } else {
        speed = static_cast<float>(walkSpeed);
    }

    // The constant downward push keeps the capsule on down-slopes and steps.
    moveDirection = transform().TransformDirection(glm::vec3(h * f, -antiBumpFactor, v * f)) * speed;

    // Counts frames with the button released, not seconds. Holding the button adds nothing, so the
    // player must let go for antiBunnyHopFactor frames before the next jump.
    if (!Input::GetButton(kJump)) {
        ++jumpTimer;
    } else if (jumpTimer >= antiBunnyHopFactor) {
        jumpTimer = 0;
        // From a crouch or prone the button stands the player up instead of jumping, provided
        // there is headroom.
        if (state == kStanding) {
            // A fast upward swipe at take-off jumps a third higher.
            moveDirection.y = Input::GetAxis(kMouseY) > 3.0f ? jumpSpeed + jumpSpeed / 3.0f : jumpSpeed;
        } else {
            CheckDistance();
            if (distanceToObstacle > kStandHeadroom)
                state = kStanding;
            else
                riseRefused = true;
        }
    }
}

void PlayerController::UpdateAirborne(float h, float v) {
    currentPosition = transform().position();
    // The first airborne frame starts the peak, and each frame that is higher than the one before
    // raises it. With heights of 10, 12 and 11 the peak stays 12.
    if (currentPosition.y > lastPosition.y || !falling) {
        highestPoint = currentPosition.y;
        falling = true;
    }
    if (airControl)
        moveDirection = transform().TransformDirection(glm::vec3(h * speed, moveDirection.y, v * speed));
    // The canopy always glides forward: 4 without input and 12 at full forward. Sideways input is
    // ignored, so steering comes from turning the player.
    if (parachute) {
        moveDirection = transform().TransformDirection(glm::vec3(0.0f, moveDirection.y, 4.0f + 8.0f * v));
        // The canopy sinks at 10 units per second; a faster descent is not slowed.
        if (moveDirection.y > -10.0f)
            moveDirection.y = -10.0f;
    }
}

void PlayerController::CrossFadeWalkRun(const char* clip, float playSpeed) {
    Animation* anim = walkRunPlayer.Get();
    if (!anim)
        return;
    // A negative speed leaves the clip's own speed unchanged.
    if (playSpeed >= 0.0f)
        if (ClipState* s = anim->State(clip))
            s->speed = playSpeed;
    anim->CrossFade(clip);
}

void PlayerController::UpdateViewAnimations() {
    if (grounded) {
        // The running flag still holds the previous frame's value here, as it is updated just
        // below. Dividing by adjustAnimSpeed ties the steps to real movement: a velocity equal to
        // it plays the clip at normal speed.
        if (velMagnitude > static_cast<float>(crouchSpeed) && !running && !Input::GetButton(kAim))
            CrossFadeWalkRun("WalkAnimation", velMagnitude / adjustAnimSpeed);
        else
            CrossFadeWalkRun("IdleAnimation");
        // Asks for real speed as well as the sprint button, so a player pushing against a wall
        // shows no run animation.
        if (run && velMagnitude > static_cast<float>(walkSpeed)) {
            if (cameraAnimations)
                cameraAnimations->CameraRunAnim();
            running = true;
        } else {
            if (cameraAnimations)
                cameraAnimations->CameraIdleAnim();
            running = false;
        }
        // Touching the ground makes the climb-up jump available again.
        jumpUp = 0;
    } else {
        CrossFadeWalkRun("IdleAnimation");
        if (cameraAnimations)
            cameraAnimations->CameraIdleAnim();
        run = false;
        running = false;
    }
}

// Lowering the body needs no room, but rising is tested first. A blocked rise keeps the posture
// and only raises riseRefused. From prone, the crouch button needs 1.0 of headroom, while the
// prone button goes straight to standing and needs 1.6.
void PlayerController::UpdatePostureInput() {
    if (Input::GetButtonDown(kCrouch)) {
        CheckDistance();
        if (state == kProne) {
            if (distanceToObstacle > kCrouchHeadroom)
                state = kCrouching;
            else
                riseRefused = true;
        } else if (state == kCrouching) {
            if (distanceToObstacle > kStandHeadroom)
                state = kStanding;
            else
                riseRefused = true;
        } else {
            state = kCrouching;
        }
    }
    if (Input::GetButtonDown(kGoProne)) {
        CheckDistance();
        if (state == kStanding || state == kCrouching)
            state = kProne;
        else if (state == kProne && distanceToObstacle > kStandHeadroom)
            state = kStanding;
        else if (state == kProne)
            riseRefused = true;
        // Lasts until the next grounded update restores the base value.
        if (!grounded)
            gravity = proneGravity;
    }
}

void PlayerController::UpdateCapsuleAndPivot(float dt) {
    // The capsule's bottom stays at local -1 in every posture.
    const float step = dt * crouchProneSpeed;
    Transform* pivot = cameraGO ? &cameraGO->transform : nullptr;
    glm::vec3 p = pivot ? pivot->localPosition() : glm::vec3(0.0f);
    float& y = p.y;
    bool write = true;
    // Height and centre must change together: 2 with 0, 1.4 with -0.3 and 1 with -0.5 all put the
    // bottom at -1. Otherwise the feet would sink or hover. The capsule changes at once, while the
    // view pivot glides in steps.
    float height = 2.0f;
    glm::vec3 centre(0.0f);
    if (state == kProne) {
        height = 1.0f;
        centre = {0.0f, -0.5f, 0.0f};
        if (y < proneHeight)
            y = proneHeight;
        else if (y > proneHeight)
            y -= step;
    } else if (state == kCrouching) {
        height = 1.4f;
        centre = {0.0f, -0.3f, 0.0f};
        // Coming from above, the second test takes back a step that went below crouchHeight, so
        // the pivot rests within one step of it instead of swinging around it.
        if (y != crouchHeight) {
            if (y > crouchHeight)
                y -= step;
            if (y < crouchHeight)
                y += step;
        } else {
            write = false;
        }
    } else {
        if (y > normalHeight)
            y = normalHeight;
        else if (y < normalHeight)
            y += step;
    }
    if (controller) {
        controller->height = height;
        controller->center = centre;
    }
    if (pivot && write)
        pivot->SetLocalPosition(p);
}

void PlayerController::OnLateUpdate() {
    // Saved ahead of the next update, so the airborne code can compare the new height with the
    // previous one.
    lastPosition = currentPosition;
    if (onLadder) {
        // The ladder moves the capsule itself; climbing never counts as a fall.
        if (useladder)
            Send(msg::LadderUpdate, gameObject());
        // The peak follows the climber, so a later fall is measured from where the ladder was
        // left.
        highestPoint = transform().position().y;
        fallDistance = 0.0f;
        grounded = false;
        running = false;
        CrossFadeWalkRun("IdleAnimation");
        if (cameraAnimations)
            cameraAnimations->CameraIdleAnim();
        return;
    }
    if (!controller)
        return;
    // The result serves the next update, so grounded describes the contact after this move.
    const uint8_t flags = controller->Move(moveDirection * Time::DeltaTime());
    grounded = (flags & kMoverBelow) != 0;
}

void PlayerController::CheckDistance() {
    // The value for open space lies above both headroom limits, so rising is allowed when nothing
    // is hit.
    distanceToObstacle = 3.0f;
    if (!controller)
        return;
    const Transform& t = transform();
    const glm::vec3 bottom =
        t.position() + t.rotation() * controller->center - glm::vec3(0.0f, 0.5f * controller->height, 0.0f);
    RaycastHit above;
    // The sphere starts centred at the capsule's bottom, and the distance is how far it travels.
    // With a radius of 0.4, a flat ceiling 1.9 above the feet gives 1.5, which is too little for
    // standing.
    if (Physics::SphereCast(bottom, controller->radius, t.up(), &above, 10.0f, kDefaultRayLayers))
        distanceToObstacle = above.distance;
}

Routine PlayerController::SpawnParachute() {
    if (Physics::Raycast(transform().position(), kDown, nullptr, 15.0f, kDefaultRayLayers))
        co_return; // too close to the ground
    // Breaks a fast fall. A canopy does not slow a descent already quicker than 10, so a player
    // falling at 30 must first be reset; the airborne update then holds him at 10.
    moveDirection.y = -2.0f;
    parachuteTimer = 1.0f;
    // The canopy becomes a child of the bone, or of the player if no bone is set, so it moves
    // along with him.
    if (parachuteBone) {
        Transform& bone = parachuteBone->transform;
        tempParachute =
            world().Instantiate(parachuteTemplate.Get(), bone.position(), bone.rotation(), &*parachuteBone);
    } else {
        tempParachute = world().Instantiate(parachuteTemplate.Get(), transform().position(),
                                            transform().rotation(), &gameObject());
    }
    parachute = true;
    if (controllerHealth)
        StartRoutine(controllerHealth->Shake(0.5f));
    // The health component is tested again after the wait, as it may have gone in the meantime.
    co_await WaitSeconds{0.2};
    if (controllerHealth)
        controllerHealth->Grounded(1); // the jolt of the canopy
}

void PlayerController::DetachParachute() {
    if (GameObject* chute = tempParachute.Get()) {
        // Released from the player first, so the canopy stays behind while its own script plays
        // the detach sound and removes it. Clearing the flag afterwards brings gravity back.
        chute->SetParent(nullptr, true);
        Send(msg::parachuteDestroy, *chute);
    }
    parachute = false;
}

void PlayerController::ApplyFallingDamage(float distance) {
    // A landing under the canopy costs no hit points, whatever the drop: it gives the soft landing
    // effect and detaches the canopy.
    if (parachute) {
        if (controllerHealth)
            controllerHealth->Grounded(1);
        DetachParachute();
        return;
    }
    // The fraction is cut off: a multiplier of 2.5 and a drop of 7.5 give 18, not 18.75.
    if (controllerHealth)
        controllerHealth->PlayerFallDamage(static_cast<int>(fallDamageMultiplier * distance));
}

void PlayerController::OnLadder() {
    onLadder = true;
    moveDirection = glm::vec3(0.0f);
    grounded = false;
    // Advances only from the initial state, so repeated calls while climbing do not undo later
    // progress.
    if (ladderState == kLadderNone)
        ladderState = kLadderLatched;
}

void PlayerController::OffLadder(GameObject*) {
    onLadder = false;
    // Without forward input the velocity stays as it was, so the player just lets go.
    if (Input::GetAxis(kVertical) > 0.0f)
        moveDirection = glm::normalize(transform().forward()) * 5.0f; // steps off the top
}

// The message carries no object, so this wrapper supplies the unused argument.
void PlayerController::OffLadderMessage() {
    OffLadder(nullptr);
}

void PlayerController::JumpOffLadder() {
    onLadder = false;
    const glm::vec3 c = cameraGO ? cameraGO->transform.forward() : transform().forward();
    // Launches along the view with a slight lift. A level look gives 0.2 upward for each 1
    // forward, before ladderJumpSpeed is applied.
    moveDirection = glm::vec3(c.x, c.y + 0.2f, c.z) * ladderJumpSpeed;
}

void PlayerController::JumpFromWall() {
    if (onLadder)
        return;
    const glm::vec3 position = transform().position();
    // Holding W jumps straight up at 10.5 with no push away from the wall; any other wall jump
    // goes backwards.
    if (Input::GetKey(kW)) {
        // A climb-up jump, once per airborne period.
        if (jumpUp == 0) {
            moveDirection = glm::vec3(0.0f, 10.5f, 0.0f);
            jumpUp = 1;
            PlayJumpSounds(jumpUpSound, position, 0.5f);
        }
    } else {
        const glm::vec3 d = transform().forward();
        // Pushes away from where the player faces. With a level forward direction this is 7
        // backward and 17.5 upward.
        moveDirection = glm::vec3(-7.0f * d.x, 7.0f * (2.5f - d.y), -7.0f * d.z);
        PlayJumpSounds(jumpBackSound, position, 1.0f);
    }
}

AudioSource* PlayerController::PlayJumpSounds(AssetRef<AudioClipAsset> clip, const glm::vec3& position,
                                              float volume) {
    // The player's one-shot sounds play at the game clock's pace (slower in slow motion).
    return PlayClipAtPoint(world(), clip, position, volume, Time::TimeScale());
}

void PlayerController::Reflect(TypeBuilder<PlayerController>& t) {
    DZ_FIELDS(t, proneSpeed, crouchSpeed, walkSpeed, runSpeed, jumpSpeed, gravity, baseGravity, proneGravity,
              normalFDTreshold, proneFDTreshold, fallingDamageThreshold, fallDamageMultiplier, slideSpeed,
              antiBumpFactor, antiBunnyHopFactor, airControl, run, canRun, running, cameraGO, moveDirection,
              grounded, myTransform, speed);
    // The ground hit itself is not a field type; its point and normal are what matter.
    t.Property<glm::vec3>(
        "hitNormal", [](const PlayerController& c) { return c.hit.normal; }, nullptr);
    DZ_FIELDS(t, fallDistance, falling, slideLimit, rayDistance, limitDiagonalSpeed, jumpTimer, normalHeight,
              crouchHeight, proneHeight, state, adjustAnimSpeed, onLadder, ladderJumpSpeed, useladder,
              ladderState, currentPosition, lastPosition, highestPoint, cameraAnimations, controllerHealth,
              walkRunAnim, controller, crouchProneSpeed, distanceToObstacle, jumpUp, sliding, velMagnitude,
              canVault, jumpUpSound, jumpBackSound, parachute, parachuteTemplate, parachuteBone,
              tempParachute, parachuteTimer, riseRefused, PlayerWep);

    t.InternalRef(&PlayerController::walkRunPlayer); // found on first activation
    t.ScratchRefs(&PlayerController::hit);           // the last ground hit, rewritten every move

    t.Message(msg::CheckDistance, &PlayerController::CheckDistance);
    t.Message(msg::SpawnParachute, &PlayerController::SpawnParachute);
    t.Message(msg::DetachParachute, &PlayerController::DetachParachute);
    t.Message(msg::ApplyFallingDamage, &PlayerController::ApplyFallingDamage);
    t.Message(msg::OnLadder, &PlayerController::OnLadder);
    t.Message(msg::OffLadder, &PlayerController::OffLadderMessage);
    t.Message(msg::JumpOffLadder, &PlayerController::JumpOffLadder);
    t.Message(msg::JumpFromWall, &PlayerController::JumpFromWall);
    t.Operation("PlayJumpSounds", &PlayerController::PlayJumpSounds);
}

DZ_REGISTER_COMPONENT(PlayerController)

} // namespace dz

#pragma once
// The player's full-body model, seen as legs when looking down (AnimationsNew) and as a whole body
// in the shadows (AnimationsShadowNew): locomotion clips chosen every frame from the player's
// measured velocity and posture, the legs twisted toward a diagonal direction of travel while the
// chest stays facing, the model eased to each posture's offset; the shadow body also bends its
// spine toward where the player aims. None of it changes the game: the player moves as it would
// without a body.

#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <string>

namespace dz {

class Animation;
class CharacterMover;
class PlayerController;

class AnimationsNew : public Component {
public:
    // Standing speeds from this on (units per second) run: no backward or sideways clip is
    // started, the clip before goes on.
    static constexpr float kRunSpeed = 7.0f;
    // The vertical speeds at which the jump clips show their start (rising) and end (falling).
    static constexpr float kJumpRise = 50.0f;
    static constexpr float kJumpFall = -50.0f;
    // Legs turn this far toward a diagonal direction of travel, degrees.
    static constexpr float kTwist = 45.0f;

    Ref<CharacterMover> controller; // the player's mover: its speed picks walk or run
    Ref<Animation> anim;            // the body's clip player
    std::string idleAnim;
    std::string crouchIdle;
    std::string proneIdle;
    std::string walkForward;
    std::string walkBackwards;
    std::string strafeLeft;
    std::string strafeRight;
    std::string runForward;
    std::string crouchWalkForward;
    std::string crouchWalkBackwards;
    std::string crouchWalkLeft;
    std::string crouchWalkRight;
    std::string runJump;
    std::string standingJump;
    std::string idleAim;
    Ref<GameObject> rootBone;      // turned with the legs (the hips)
    Ref<GameObject> upperBodyBone; // turned back, so the chest keeps facing (the spine)

public: // working values, kept with the data so the state hash and probes see them
    float lowerBodyDeltaAngle = 0.0f; // degrees the legs are turned now
    float lowerBodyDeltaAngleTarget = 0.0f;

public:
    bool grounded = true;
    int controllerState = 1; // the player's posture, as PlayerController::state
    Ref<PlayerController> con;
    Ref<GameObject> palyer; // the player object whose movement is measured

public:                 // working values, kept with the data so the state hash and probes see them
    Ref<GameObject> tr; // that object, taken on creation
    glm::vec3 lastPosition{0.0f};
    glm::vec3 velocity{0.0f};      // measured, units per second
    glm::vec3 localVelocity{0.0f}; // in the player's axes, level
    float angle = 0.0f;            // direction of travel from the facing, degrees (−90 left, 90 right)

public:
    glm::vec3 standPos{0.0f}; // the model's local position per posture
    glm::vec3 crouchPos{0.0f};
    glm::vec3 pronePos{0.0f};

public: // working values, kept with the data so the state hash and probes see them
    glm::vec3 tempPos{0.0f};
    float lastYRotation = 0.0f;

public:
    float turnSpeed = 0.0f; // degrees the model turned last frame
    std::string turnAnim;   // stepping on the spot while turning

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    float LegTwist() const { return lowerBodyDeltaAngle; }
    float LegTwistTarget() const { return lowerBodyDeltaAngleTarget; }

    static void Reflect(TypeBuilder<AnimationsNew>& t);

protected:
    // The measured part of a frame (step 1); false when there is nothing to measure yet.
    bool Measure(float& moverSpeed);
    void Airborne();
    // Steps 4 to 7: the clip for the posture and the direction of travel.
    void Locomotion(float moverSpeed);
    void ForwardTwist();
    void BackwardTwist();
    void CrossFade(const std::string& clip, float seconds);
    // After the frame's pose: the legs' twist and the posture offset.
    void Twist();
    void PostureOffset();
    void SetSpeed(const std::string& clip, float speed);
    void SetLayer(const std::string& clip, int layer);
    float pronefade = 0.3f; // the prone cross-fade's length
};

class AnimationsShadowNew : public AnimationsNew {
public:
    // The layer the shadow body's aim, run, jumps and turn play on, over its walking clips.
    static constexpr int kUpperLayer = 5;

    Ref<GameObject> aimTarget; // where the player aims
    Ref<GameObject> aimPivot;  // from where
    float aimAngleY = 0.0f;    // the aim's pitch, degrees (up positive)
    Ref<GameObject> spineRot;
    Ref<GameObject> spineRot2;
    Ref<GameObject> spineRot3;
    float adjust = 0.0f;  // degrees taken off the spine's bend
    float adjustX = 0.0f; // the first spine bone's own x turn, degrees
    float maxAngle = 40.0f;
    Ref<AnimationsNew> anims; // the seen body, whose turn speed this one takes

    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    static void Reflect(TypeBuilder<AnimationsShadowNew>& t);

private:
    void BendSpine();
};

} // namespace dz

#pragma once
// The first-person player's movement: posture (standing, crouching, prone) with the capsule and
// look-pivot heights of each, ground speeds and sprint, jumping with an anti-bunny-hop rule,
// gravity, sliding down steep slopes, air control, the measurement of falls that drives fall
// damage and landing effects, the parachute, the ladder and wall-jump hooks, and the choice of
// the walk/idle view animations. It is also the player's shared state record: other components
// read state, grounded, running, run, velMagnitude and onLadder, and write canRun, the speeds,
// baseGravity and airControl.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Component.h"
#include "engine/physics/PhysicsHits.h"

namespace dz {

class Animation;
class AnimationsCamera;
class AudioSource;
class CharacterMover;
class HealthControllerPlayer;

class PlayerController : public Component {
public:
    int proneSpeed = 1;
    int crouchSpeed = 2;
    int walkSpeed = 4;
    int runSpeed = 7;
    float jumpSpeed = 6.0f;
    float gravity = 20.0f;
    float baseGravity = 24.0f;
    float proneGravity = 15.0f;
    float normalFDTreshold = 10.0f;
    float proneFDTreshold = 5.0f;

private:
    float fallingDamageThreshold = 0.0f;

public:
    float fallDamageMultiplier = 5.0f;
    float slideSpeed = 12.0f;

private:
    float antiBumpFactor = 0.75f;

public:
    int antiBunnyHopFactor = 1;
    bool airControl = false;
    bool run = false;
    bool canRun = true;
    bool running = false;

private:
    Ref<GameObject> cameraGO;

public:
    glm::vec3 moveDirection{0.0f};
    bool grounded = false;

private:
    Ref<GameObject> myTransform;

public:
    float speed = 0.0f;

private:
    RaycastHit hit;
    float fallDistance = 0.0f;
    bool falling = false;

public:
    float slideLimit = 45.0f;
    float rayDistance = 0.0f;

private:
    bool limitDiagonalSpeed = true;
    int jumpTimer = 0;
    float normalHeight = -0.2f;
    float crouchHeight = -1.0f;
    float proneHeight = -1.6f;

public:
    int state = 0;

private:
    float adjustAnimSpeed = 5.0f;

public:
    bool onLadder = false;
    float ladderJumpSpeed = 5.0f;

private:
    // The ladder component of the same object (its type comes with the ladders).
    Ref<Component> useladder;

public:
    int ladderState = 0;

private:
    glm::vec3 currentPosition{0.0f};
    glm::vec3 lastPosition{0.0f};
    float highestPoint = 0.0f;

public:
    Ref<AnimationsCamera> cameraAnimations;
    Ref<HealthControllerPlayer> controllerHealth;
    Ref<GameObject> walkRunAnim;
    Ref<CharacterMover> controller;

private:
    float crouchProneSpeed = 4.0f;
    float distanceToObstacle = 0.0f;

public:
    int jumpUp = 0;

private:
    bool sliding = false;

public:
    float velMagnitude = 0.0f;
    bool canVault = true;
    AssetRef<AudioClipAsset> jumpUpSound;
    AssetRef<AudioClipAsset> jumpBackSound;
    bool parachute = false;
    AssetRef<Template> parachuteTemplate;
    Ref<GameObject> parachuteBone;
    Ref<GameObject> tempParachute;
    float parachuteTimer = 1.0f;
    // Set in a frame in which the player asked to rise (stand up, or crouch from prone) and the
    // headroom refused it, so the interface can say why nothing happened ("No room to stand").
    bool riseRefused = false;
    // The weapon inventory (its type comes with the weapons); the HUD reads it through here.
    Ref<Component> PlayerWep;

    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    // Measures the headroom above the capsule's bottom into distanceToObstacle.
    void CheckDistance();
    Routine SpawnParachute();
    void DetachParachute();
    void ApplyFallingDamage(float fallDistance);
    // Ladder and parkour hooks.
    void OnLadder();
    void OffLadder(GameObject* ladderMovement);
    void JumpOffLadder();
    void JumpFromWall();
    AudioSource* PlayJumpSounds(AssetRef<AudioClipAsset> clip, const glm::vec3& position, float volume);

    static void Reflect(TypeBuilder<PlayerController>& t);

private:
    void UpdateGrounded(float& h, float& v, float f);
    void UpdateAirborne(float h, float v);
    void UpdateViewAnimations();
    void UpdatePostureInput();
    void UpdateCapsuleAndPivot(float dt);
    void CrossFadeWalkRun(const char* clip, float playSpeed = -1.0f);
    void OffLadderMessage();
    // walkRunAnim's clip player, found once.
    Ref<Animation> walkRunPlayer;
};

} // namespace dz

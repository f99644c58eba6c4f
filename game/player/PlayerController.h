#pragma once
// The first-person player's movement: posture (standing, crouching, prone) with the capsule and
// look-pivot heights of each, ground speeds and sprint, jumping with an anti-bunny-hop rule,
// gravity, sliding down steep slopes, air control, the measurement of falls that drives fall
// damage and landing effects, the parachute, the ladder and wall-jump hooks, and the choice of
// the walk/idle view animations. It is also the player's shared state record: other components
// read state, grounded, running, run, velMagnitude and onLadder, and write canRun, the speeds,
// baseGravity and airControl.
//
// The data order of the fields is the one Reflect registers; the members below are grouped by
// access only. Lengths are in units, times in seconds, speeds in units per second.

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
    // Postures, the values of `state`.
    static constexpr int kStanding = 0;
    static constexpr int kCrouching = 1;
    static constexpr int kProne = 2;
    // The weapon's hand-over on ladders, the values of `ladderState`: latched to a ladder (set
    // here), the weapon put away (set by the weapon when it sees latched), back on the ground (set
    // here), and none again (set by the weapon when it sees back on the ground, drawing it again).
    static constexpr int kLadderNone = 0;
    static constexpr int kLadderLatched = 1;
    static constexpr int kLadderBackOnGround = 2;
    static constexpr int kLadderWeaponAway = 3;

    int proneSpeed = 1;                // ground speed prone
    int crouchSpeed = 2;               // crouching, and standing while aiming; above it the walk sway plays
    int walkSpeed = 4;                 // standing
    int runSpeed = 7;                  // standing while sprinting
    float jumpSpeed = 6.0f;            // upward at take-off
    float gravity = 20.0f;             // units per second squared, in use (baseGravity on the ground)
    float baseGravity = 24.0f;         // units per second squared
    float proneGravity = 15.0f;        // units per second squared, after prone is pressed in the air
    float normalFDTreshold = 10.0f;    // fall height above which a standing or crouching landing hurts
    float proneFDTreshold = 5.0f;      // the same for a prone landing
    float fallDamageMultiplier = 5.0f; // damage points per unit of fall height
    float slideSpeed = 12.0f;          // down a slope steeper than slideLimit
    int antiBunnyHopFactor = 1;        // frames the jump button must be released before the next jump
    bool airControl = false;           // input steers in the air
    bool run = false;                  // sprint requested this frame
    bool canRun = true;                // sprint allowed (the weapon and the gadget drop clear it)
    bool running = false;              // the run view animation plays
    glm::vec3 moveDirection{0.0f};     // world velocity applied after every frame
    bool grounded = false;             // the last move touched ground below
    float speed = 0.0f;                // ground speed chosen this frame
    float slideLimit = 45.0f;          // degrees; the mover's slope limit - 0.2 from first activation
    float rayDistance = 0.0f;          // length of the ground ray: 1.1 + half the capsule height
    int state = kStanding;             // posture
    bool onLadder = false;             // latched to a ladder
    float ladderJumpSpeed = 5.0f;      // of a jump off a ladder
    int ladderState = kLadderNone;     // the weapon's hand-over on ladders
    Ref<AnimationsCamera> cameraAnimations;
    Ref<HealthControllerPlayer> controllerHealth;
    Ref<GameObject> walkRunAnim;    // carries the weapon holder's "WalkAnimation" / "IdleAnimation"
    Ref<CharacterMover> controller; // the capsule
    int jumpUp = 0;                 // 1 after a wall jump-up in this airborne period
    float velMagnitude = 0.0f;      // of the mover's velocity, taken at the start of every frame
    bool canVault = true;           // read by parkour
    AssetRef<AudioClipAsset> jumpUpSound;
    AssetRef<AudioClipAsset> jumpBackSound;
    bool parachute = false; // a parachute is open
    AssetRef<Template> parachuteTemplate;
    Ref<GameObject> parachuteBone; // where the parachute hangs
    Ref<GameObject> tempParachute; // the parachute clone while it exists
    float parachuteTimer = 1.0f;   // seconds of free fall left before the parachute may open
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

    float fallingDamageThreshold = 0.0f; // the threshold chosen at the last landing
    float antiBumpFactor = 0.75f;        // downward push while grounded, keeps the capsule on steps
    Ref<GameObject> cameraGO;            // the look pivot (tag "MouseControl")
    Ref<GameObject> myTransform;         // this object
    RaycastHit hit;                      // the ground under the player
    float fallDistance = 0.0f;           // height of the last fall
    bool falling = false;                // an airborne period is being measured
    bool limitDiagonalSpeed = true;      // scales diagonal input by 0.7071
    int jumpTimer = 0;                   // frames since the jump button was last held
    float normalHeight = -0.2f;          // the look pivot's local height standing
    float crouchHeight = -1.0f;          // crouching
    float proneHeight = -1.6f;           // prone
    float adjustAnimSpeed = 5.0f;        // divisor from speed to the walk sway's play speed
    // The ladder component of the same object (its type comes with the ladders).
    Ref<Component> useladder;
    glm::vec3 currentPosition{0.0f}; // taken in the last airborne frame
    glm::vec3 lastPosition{0.0f};    // currentPosition of the frame before
    float highestPoint = 0.0f;       // top of the current airborne period
    float crouchProneSpeed = 4.0f;   // of the look pivot's height change
    float distanceToObstacle = 0.0f; // headroom found by CheckDistance
    bool sliding = false;            // on a slope steeper than slideLimit
    // walkRunAnim's clip player, found once.
    Ref<Animation> walkRunPlayer;
};

} // namespace dz

#pragma once
// The soldier's brain: what it perceives, the state it is in, where it moves and when it shoots.
//
// States (`state`): Patrol (walk a route of waypoints, or hold a guard post), Suspicious (turn
// toward a noise and look), Engage (take cover against the target, peek, fire bursts, reload in
// cover, throw grenades), Search (go to the target's last known position and look around),
// Flee (run from an armed grenade nearby), Dead. Patrol -> Suspicious on a noise; any -> Engage
// once awareness of the target is full (or a squad mate shares a sighting, or a hit lands);
// Engage -> Search when contact is lost; Search -> Patrol when the search finds nothing.
//
// Perception runs every `perceptionInterval` seconds, the soldiers of a world spread over the
// frames. The target is seen when its head or chest is within the sight cone and range (shorter
// for a crouched or prone target and in poor light) and a ray reaches it (objects tagged
// `transparentTag` are seen through). Awareness builds while it is seen, faster up close, and
// fades while it is not.
//
// The root needs a CharacterMover (with the object at the feet); the soldier moves along paths
// of the navigation mesh when the scene has one, else straight. Body parts with hit boxes, an
// Animator (its parameters named below; without one, an Animation with the clips named below), a
// bullet template and the child points (eye, muzzle, flash, hand) come from the soldier's
// template.

#include "engine/agents/SoldierAim.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace dz {

class AgentsSystem;
class Animation;
class Animator;
class CharacterMover;
class Collider;
class SoldierBullet;
class SoldierSquad;

enum class SoldierState : int { Patrol = 0, Suspicious = 1, Engage = 2, Search = 3, Flee = 4, Dead = 5 };
enum class EngagePhase : int { None = 0, ToCover = 1, Hide = 2, Peek = 3, Open = 4 };

class SoldierAgent : public Component {
public:
    // --- the target ---
    std::string targetTag = "Player"; // the object fought (its character mover gives posture and speed)

    // --- perception ---
    float sightRange = 45.0f;         // m, for a standing target in full light
    float sightAngle = 130.0f;        // degrees, the whole cone
    float crouchRangeScale = 0.75f;   // sight range against a crouched target
    float proneRangeScale = 0.5f;     // ... and a prone one
    float lightLevel = 1.0f;          // 0 dark .. 1 day: range × (0.35 + 0.65 × light)
    float awarenessRate = 1.2f;       // per second at the edge of sight
    float closeAwarenessBoost = 6.0f; // extra rate at point blank (falls off with distance²)
    float awarenessDecay = 0.25f;     // per second while the target is not seen
    float hearingRadius = 35.0f;      // m, for a noise of loudness 1
    float perceptionInterval = 0.1f;  // s between looks
    std::string transparentTag = "Glass";

    // --- fairness ---
    float reactionTime = 0.5f; // s from first sight to the first shot (× the squad's reactionScale)
    AimSettings aim;

    // --- rifle ---
    AssetRef<Template> bulletTemplate; // a SoldierBullet; no template, no shooting
    int burstCount = 3;
    float fireInterval = 0.11f; // s between the shots of a burst
    float burstPause = 0.9f;    // s between bursts
    int magazine = 30;
    float reloadTime = 2.2f;    // s, done in cover when there is some
    float maxFireRange = 80.0f; // m

    // --- grenades ---
    AssetRef<Template> grenadeTemplate; // a SoldierGrenade with a Rigidbody
    int grenades = 0;
    float throwRange = 28.0f;   // m; nearer than 8 m it never throws
    float throwCooldown = 9.0f; // s between throws
    float throwAngle = 40.0f;   // degrees above the horizontal

    // --- movement ---
    float walkSpeed = 1.7f;                   // m/s on patrol
    float runSpeed = 4.5f;                    // m/s to cover and away from grenades
    float turnSpeed = 300.0f;                 // degrees per second
    std::vector<Ref<GameObject>> patrolRoute; // waypoints, walked in a loop; none = a guard post here
    float waitAtWaypoint = 2.0f;              // s

    // --- cover and the fight ---
    float coverSearchRadius = 22.0f; // m around the soldier
    float preferredRange = 18.0f;    // m from the target
    float peekTime = 2.4f;           // s up and shooting
    float hideTime = 1.6f;           // s down between peeks
    float loseContactTime = 7.0f;    // s without sight (own or the squad's) before searching
    float searchTime = 6.0f;         // s looking around at the last known position
    float suspiciousTime = 4.0f;     // s looking toward a noise
    float fleeRadius = 6.0f;         // m: an armed grenade this near is run from
    float fleeDistance = 9.0f;       // m run away from it

    // --- body (template references) ---
    Ref<GameObject> eye;         // sight origin; default the root + 1.6 m (1.0 crouched)
    glm::vec3 eyeOffset{0.0f};   // from the eye object, in its frame (a head bone's pivot is the neck)
    Ref<GameObject> muzzle;      // shots start here
    Ref<GameObject> muzzleFlash; // switched on for a moment at each shot
    Ref<GameObject> hand;        // grenades leave from here
    Ref<SoldierSquad> squad;     // default: the first one above
    Ref<Animator> animator;      // default: the first one in the soldier; drives the figure when set
    Ref<Animation> animation;    // default: the first one in the soldier; used when there is no animator
    std::string idleClip = "soldier_idle", walkClip = "soldier_walk", runClip = "soldier_run",
                crouchClip = "soldier_crouch", aimClip = "soldier_aim", fireClip = "soldier_fire",
                reloadClip = "soldier_reload", throwClip = "soldier_throw", hitClip = "soldier_hit";

    // --- state (read-only in data; probes read them) ---
    SoldierState state = SoldierState::Patrol;
    EngagePhase phase = EngagePhase::None;
    float awareness = 0.0f; // 0 .. 1; at 1 the target is noticed
    bool targetVisible = false;
    bool crouched = false;
    bool firing = false; // holds a fire token in a burst
    int ammo = 30;
    int shotsFired = 0;
    int shotsOnTarget = 0; // shots whose ray struck the target's hierarchy
    int coverSpot = -1;    // the cover spot held, or -1
    glm::vec3 lastKnownPosition{0.0f};
    double noticedTime = -1.0; // game time awareness last became full
    std::string currentClip;

    static void Reflect(TypeBuilder<SoldierAgent>& t);
    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnUpdate() override;

    // Told by the noise call, the squad and the health.
    void HearNoise(const glm::vec3& position, float loudness);
    void HearOfTarget(const glm::vec3& position);
    void OnHit(float amount);

    // The perception test alone (no state change): is `targetRoot`'s point seen from the eye?
    bool CanSee(const glm::vec3& point, float range) const;
    glm::vec3 EyePosition() const;

private:
    void FindTarget();
    void Perceive(float dt);
    void CheckGrenades();
    void EnterPatrol();
    void EnterSuspicious(const glm::vec3& point);
    void EnterEngage(const glm::vec3& known);
    void EnterSearch(const glm::vec3& point);
    void EnterFlee(const glm::vec3& from);
    void SetState(SoldierState s);
    void UpdatePatrol();
    void UpdateEngage();
    void UpdateSearch();
    void UpdateFire();
    void EndBurst();
    void Shoot();
    void ThrowGrenade(const glm::vec3& at);
    void Flash(bool on);
    void IgnoreOwnParts();
    bool MoveTo(const glm::vec3& goal, float speed);
    void StopMoving();
    bool Arrived() const;
    void Steer(float dt);
    void FaceToward(const glm::vec3& point, float dt);
    void UpdatePose();
    void UpdateAnimator(float speed);
    glm::vec3 TargetPoint(bool head) const;
    TargetPosture Posture() const;
    glm::vec3 ThreatPosition() const;
    double LastContactTime() const;

    AgentsSystem* system = nullptr;
    // The animator's parameters this soldier sets, by index (found once its machine is loaded).
    struct AnimatorParams {
        const Animator* bound = nullptr;
        int speed = -1, engaged = -1, crouched = -1, firing = -1, reloading = -1, throwing = -1, hurt = -1;
    } animatorParams;
    Ref<CharacterMover> mover;
    Ref<GameObject> target;
    Ref<CharacterMover> targetMover;
    double nextTargetLookup = 0;
    double stateTime = 0;
    double nextPerception = 0;
    double lastPerception = -1;
    double lastSeenTime = -1;
    double lastShareTime = -1;
    double firstShotTime = 0;
    bool reacted = false; // the reaction time for this engagement has started
    int shotIndex = 0;
    int burstLeft = 0;
    double nextShotTime = 0, nextBurstTime = 0;
    double reloadEnd = -1, throwEnd = -1, hitEnd = -1, flashEnd = -1;
    double phaseEnd = 0, nextCoverSearch = 0, nextThrowTime = 0;
    bool underFire = false;
    glm::vec3 peekOffset{0.0f};
    glm::vec3 investigatePoint{0.0f};
    bool searchArrived = false;
    glm::vec3 fleeFrom{0.0f};
    bool fleeing = false;
    int waypoint = 0;
    double waitUntil = -1;
    glm::vec3 guardPosition{0.0f};
    glm::vec3 guardForward{0, 0, 1};
    std::vector<glm::vec3> path;
    size_t pathIndex = 0;
    float moveSpeed = 0;
    bool moving = false;
    int staggerSlot = 0;
    struct OwnPart {
        Ref<Collider> collider;
        uint32_t ignoredId;
    };
    std::vector<OwnPart> ownParts;
    std::vector<Ref<SoldierBullet>> bulletPool; // made at the first shots, reused round the pool
    size_t nextBullet = 0;
};

} // namespace dz

/*
 * Runs one soldier's senses, decisions, gunfire and movement as a state machine. OnUpdate drives
 * it: at intervals Perceive adjusts awareness and CheckGrenades may force a flight, then the
 * update of the current state sets phases and goals, and Steer and UpdatePose carry them out.
 * Noises, hits and squad reports come in through HearNoise, OnHit and HearOfTarget and change
 * state through the same Enter methods, which all pass through SetState. Cover spots and fire
 * tokens are shared with other soldiers, so leaving a fight or being disabled has to hand them
 * back.
 */
#include "engine/agents/SoldierAgent.h"

#include "engine/agents/AgentsSystem.h"
#include "engine/agents/SoldierBullet.h"
#include "engine/agents/SoldierGrenade.h"
#include "engine/agents/SoldierHealth.h"
#include "engine/agents/SoldierSquad.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "engine/math/Rotation.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace dz {

DZ_REGISTER_ENUM(SoldierState, {"Patrol", 0}, {"Suspicious", 1}, {"Engage", 2}, {"Search", 3}, {"Flee", 4},
                 {"Dead", 5})
DZ_REGISTER_ENUM(EngagePhase, {"None", 0}, {"ToCover", 1}, {"Hide", 2}, {"Peek", 3}, {"Open", 4})

namespace {
constexpr float kArriveDistance = 0.45f; // m: a waypoint this near is reached
// Flat metres: UpdateEngage throws no grenade at a threat nearer than this.
constexpr float kMinThrowDistance = 8.0f;
constexpr float kUnderFireRadius = 4.0f; // m: a noise this near the target is its shot at us
constexpr double kShareInterval = 0.5;   // s between sightings passed to the squad
const glm::vec3 kUp{0, 1, 0};

// Distance over the ground only, so a path point a little above or below the soldier's origin can
// still be reached.
float Flat(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = b - a;
    return std::sqrt(d.x * d.x + d.z * d.z);
}
} // namespace

void SoldierAgent::Reflect(TypeBuilder<SoldierAgent>& t) {
    using S = SoldierAgent;
    DZ_FIELDS(t, targetTag, sightRange, sightAngle, crouchRangeScale, proneRangeScale, lightLevel,
              awarenessRate, closeAwarenessBoost, awarenessDecay, hearingRadius, perceptionInterval,
              transparentTag, reactionTime);
    // The aim settings sit in a nested struct, so each is exposed through its own getter and
    // setter instead of the field list.
    t.Property<float>(
        "baseSpread", [](const S& s) { return s.aim.baseSpread; },
        [](S& s, const float& v) { s.aim.baseSpread = v; });
    t.Property<float>(
        "spreadPerMeter", [](const S& s) { return s.aim.spreadPerMeter; },
        [](S& s, const float& v) { s.aim.spreadPerMeter = v; });
    t.Property<float>(
        "movingSpreadScale", [](const S& s) { return s.aim.movingSpreadScale; },
        [](S& s, const float& v) { s.aim.movingSpreadScale = v; });
    t.Property<float>(
        "crouchSpreadScale", [](const S& s) { return s.aim.crouchSpreadScale; },
        [](S& s, const float& v) { s.aim.crouchSpreadScale = v; });
    t.Property<float>(
        "proneSpreadScale", [](const S& s) { return s.aim.proneSpreadScale; },
        [](S& s, const float& v) { s.aim.proneSpreadScale = v; });
    t.Property<int>(
        "nearMissShots", [](const S& s) { return s.aim.nearMissShots; },
        [](S& s, const int& v) { s.aim.nearMissShots = v; });
    t.Property<float>(
        "nearMissOffset", [](const S& s) { return s.aim.nearMissOffset; },
        [](S& s, const float& v) { s.aim.nearMissOffset = v; });
    DZ_FIELDS(t, bulletTemplate, burstCount, fireInterval, burstPause, magazine, reloadTime, maxFireRange,
              grenadeTemplate, grenades, throwRange, throwCooldown, throwAngle, walkSpeed, runSpeed,
              turnSpeed, patrolRoute, waitAtWaypoint, coverSearchRadius, preferredRange, peekTime, hideTime,
              loseContactTime, searchTime, suspiciousTime, fleeRadius, fleeDistance, eye, eyeOffset, muzzle,
              muzzleFlash, hand, squad, animator, animation, idleClip, walkClip, runClip, crouchClip, aimClip,
              fireClip, reloadClip, throwClip, hitClip, state, phase, awareness, targetVisible, crouched,
              firing, ammo, shotsFired, shotsOnTarget, coverSpot, lastKnownPosition, noticedTime,
              currentClip);
    t.InternalRef(&S::mover);       // found on first activation
    t.InternalRef(&S::target);      // looked up by tag
    t.InternalRef(&S::targetMover); // the target's, with it
    t.InternalRef(&S::bulletPool);  // this soldier's bullets, made at its first shots
    t.Operation("HearNoise", &S::HearNoise);
    t.Operation("HearOfTarget", &S::HearOfTarget);
    t.Operation("OnHit", &S::OnHit);
}
DZ_REGISTER_COMPONENT(SoldierAgent)

void SoldierAgent::OnCreate() {
    system = &AgentsSystem::Attach(world());
    staggerSlot = system->NextStaggerSlot();
}

void SoldierAgent::OnEnable() {
    system->AddSoldier(*this);
}

void SoldierAgent::OnDisable() {
    // Out of the registry it hears no more noise. The cover spot and the fire token go back at
    // once, because other soldiers could not use them while this one is switched off.
    system->RemoveSoldier(*this);
    system->ReleaseCover(InstanceId());
    coverSpot = -1;
    if (squad)
        squad->ReturnFireToken(*this);
    firing = false;
    burstLeft = 0;
    // A soldier disabled by its death must not resume its old state if it is enabled again.
    if (Ref<SoldierHealth> h = GetComponent<SoldierHealth>(); h && h->dead)
        state = SoldierState::Dead;
}

void SoldierAgent::OnDestroy() {
    // Shoot keeps these bullets for reuse, so they have to be destroyed along with the soldier
    // that owns them.
    for (Ref<SoldierBullet>& b : bulletPool)
        if (b)
            world().Destroy(b->gameObject());
    if (squad)
        squad->Leave(*this);
    system->Release();
    system = nullptr;
}

void SoldierAgent::OnStart() {
    // The mover has to be found before the colliders are gathered below, since it is left out of
    // the list of own parts.
    mover = GetComponent<CharacterMover>();
    if (!squad)
        squad = GetComponentInParent<SoldierSquad>();
    if (squad)
        squad->Join(*this);
    if (!animator)
        animator = GetComponentInChildren<Animator>();
    if (!animation)
        animation = GetComponentInChildren<Animation>();
    std::vector<Collider*> parts;
    gameObject().GetComponentsInChildren<Collider>(parts, true);
    ownParts.clear(); // a clone's copy names the original's parts
    for (Collider* c : parts) {
        // A part on a body that detects no collisions never stops the mover anyway.
        const Ref<Rigidbody> body = c->attachedRigidbody();
        if (c != mover.Get() && !(body && !body->detectCollisions))
            ownParts.push_back({c, 0});
    }
    ammo = magazine;
    Flash(false);
    guardPosition = transform().position();
    guardForward = transform().forward();
    // Spread the soldiers' looks over the frames: the golden ratio keeps neighbours apart.
    const double phaseFraction = std::fmod(staggerSlot * 0.6180339887, 1.0);
    // Slots 0, 1, 2 and 3 give fractions 0, 0.618, 0.236 and 0.854 of the interval, so soldiers
    // created together do not all cast their sight rays in the same frame.
    nextPerception = Time::GameTime() + perceptionInterval * phaseFraction;
    lastPerception = Time::GameTime();
    FindTarget();
    if (state == SoldierState::Patrol)
        EnterPatrol();
}

// ---------------------------------------------------------------- perception

void SoldierAgent::FindTarget() {
    // Perceive looks again only after this second has passed, which keeps a world without a target
    // from being searched at each look.
    nextTargetLookup = Time::GameTime() + 1.0;
    GameObject* found = world().FindWithTag(targetTag);
    target = found;
    targetMover = found ? found->GetComponent<CharacterMover>() : Ref<CharacterMover>();
}

// Without an eye object the height is estimated from the stance, so crouching lowers the line of
// sight by 0.6 m.
glm::vec3 SoldierAgent::EyePosition() const {
    if (eye)
        return eye->transform.TransformPoint(eyeOffset);
    return transform().position() + glm::vec3(0, crouched ? 1.0f : 1.6f, 0);
}

// Judges the stance by the target's scaled mover height: 2.0 at a scale of 0.9 is 1.8 and counts
// as standing, 1.2 is still crouching, and anything lower is prone. A target without a mover
// counts as standing.
TargetPosture SoldierAgent::Posture() const {
    if (!targetMover)
        return TargetPosture::Standing;
    const float h = targetMover->height * targetMover->transform().lossyScale().y;
    return h >= 1.75f ? TargetPosture::Standing : h >= 1.2f ? TargetPosture::Crouching : TargetPosture::Prone;
}

// The caller must have checked target. For a mover 1.8 m tall the head point is 0.75 m above its
// centre and the body point 0.135 m above it. Without a mover, fixed offsets from the origin are
// used.
glm::vec3 SoldierAgent::TargetPoint(bool head) const {
    const Transform& t = target->transform;
    if (!targetMover)
        return t.position() + glm::vec3(0, head ? 0.7f : 0.2f, 0);
    const glm::vec3 centre = t.TransformPoint(targetMover->center);
    const float half = 0.5f * targetMover->height * t.lossyScale().y;
    return centre + kUp * (head ? half - 0.15f : 0.15f * half);
}

// Tests range, then the horizontal view angle, then the line of sight. sightAngle is the full
// width of the cone, so a value of 120 lets the soldier see 60 degrees to either side. A point
// almost straight above or below has no horizontal direction and skips the angle test.
bool SoldierAgent::CanSee(const glm::vec3& point, float range) const {
    const glm::vec3 from = EyePosition();
    glm::vec3 d = point - from;
    const float distance = glm::length(d);
    if (distance > range || distance < 1e-3f)
        return false;
    d /= distance;
    glm::vec3 facing = transform().forward();
    facing.y = 0;
    glm::vec3 flat(d.x, 0, d.z);
    if (glm::length(flat) > 1e-4f && glm::length(facing) > 1e-4f &&
        glm::dot(glm::normalize(flat), glm::normalize(facing)) < std::cos(glm::radians(0.5f * sightAngle)))
        return false;
    GameObject* targetRoot = target ? &target->root() : nullptr;
    glm::vec3 origin = from;
    // The extra 0.3 m lets the ray reach the target's collider when the point lies just in front
    // of it.
    float left = distance + 0.3f;
    // Each pass crosses at most one transparent object. The sight line can go through three of
    // them; a fourth uses up the last pass and the target counts as hidden.
    for (int pane = 0; pane < 4; ++pane) {
        RaycastHit hit;
        if (!Physics::Raycast(origin, d, &hit, left, kDefaultRaycastLayers, TriggerQuery::Ignore))
            return true; // nothing in the way (a target without a collider counts as seen)
        if (hit.gameObject && &hit.gameObject->root() == targetRoot)
            return true;
        if (!hit.gameObject || !hit.gameObject->CompareTag(transparentTag))
            return false;
        // Glass: look on through it.
        origin = hit.point + d * 0.02f;
        // Takes off the same length by which the origin moved forward, so the ray still ends 0.3 m
        // past the point.
        left -= hit.distance + 0.02f;
        if (left <= 0)
            return true;
    }
    return false;
}

// dt is the time since the last look, not the frame time, so awareness fills at the same rate
// whatever the perception interval.
void SoldierAgent::Perceive(float dt) {
    if (!target && Time::GameTime() >= nextTargetLookup)
        FindTarget();
    bool seen = false;
    float distance = 0;
    if (target && target->activeInHierarchy()) {
        const TargetPosture posture = Posture();
        const float stance = posture == TargetPosture::Prone       ? proneRangeScale
                             : posture == TargetPosture::Crouching ? crouchRangeScale
                                                                   : 1.0f;
        // Darkness shortens sight but never ends it: light 0 leaves 35 percent of the range, light
        // 0.5 leaves 67.5 percent and light 1 all of it.
        const float range = sightRange * stance * (0.35f + 0.65f * std::clamp(lightLevel, 0.0f, 1.0f));
        const glm::vec3 head = TargetPoint(true);
        // The head is tried first, and the body point costs further rays only when the head is
        // hidden.
        seen = CanSee(head, range) || CanSee(TargetPoint(false), range);
        distance = glm::length(head - EyePosition());
        if (seen) {
            const float closeness = 1.0f - std::clamp(distance / std::max(range, 0.1f), 0.0f, 1.0f);
            // Closeness is squared, so the boost is felt mostly at short range. With a boost of 4,
            // a target at half the range doubles the rate (1 + 4 * 0.25), and one at the very edge
            // adds nothing.
            awareness += dt * awarenessRate * (1.0f + closeAwarenessBoost * closeness * closeness);
        }
    }
    targetVisible = seen;
    const double now = Time::GameTime();
    if (seen) {
        lastSeenTime = now;
        lastKnownPosition = target->transform.position();
    } else if (state != SoldierState::Engage) {
        awareness -= dt * awarenessDecay;
    }
    awareness = std::clamp(awareness, 0.0f, 1.0f);
    // During a fight awareness does not decay, so it is still full when a hidden target reappears.
    // A fleeing soldier is not pulled back into the fight here; OnUpdate decides that once the
    // flight is over.
    if (awareness >= 1.0f) {
        if (state != SoldierState::Engage && state != SoldierState::Flee && seen)
            EnterEngage(lastKnownPosition);
        // EnterEngage clears reacted for a new fight, and when it was called just above, the delay
        // starts in this same pass. A target that hides and returns within the fight gets no
        // second delay.
        if (seen && !reacted) {
            // The reaction time starts at the first sight of this engagement.
            reacted = true;
            const float scale = squad ? squad->reactionScale : 1.0f;
            firstShotTime = now + reactionTime * scale;
        }
        if (seen && squad && now - lastShareTime >= kShareInterval) {
            lastShareTime = now;
            squad->ReportSighting(*this, lastKnownPosition);
        }
    }
}

// Reacts to the first live grenade within fleeRadius. It runs right after Perceive at the same
// interval, so a grenade can lie there for up to one interval before the soldier notices.
void SoldierAgent::CheckGrenades() {
    if (state == SoldierState::Flee || state == SoldierState::Dead)
        return;
    const glm::vec3 here = transform().position();
    for (SoldierGrenade* g : system->Grenades()) {
        if (!g->armed || g->exploded)
            continue;
        const glm::vec3 at = g->transform().position();
        if (glm::length(at - here) <= fleeRadius) {
            EnterFlee(at);
            return;
        }
    }
}

void SoldierAgent::HearNoise(const glm::vec3& position, float loudness) {
    if (!isActiveAndEnabled() || state == SoldierState::Dead)
        return;
    // Loudness scales the radius: with a hearing radius of 30, a noise of loudness 0.5 carries 15
    // m.
    if (glm::length(position - transform().position()) > hearingRadius * loudness)
        return;
    switch (state) {
    case SoldierState::Patrol:
    case SoldierState::Suspicious:
    case SoldierState::Search:
        EnterSuspicious(position);
        break;
    case SoldierState::Engage:
        // In a fight a noise does not change the state. Only one from close to the threat's
        // position matters, and it makes UpdateEngage check whether the cover still hides the
        // soldier.
        if (glm::length(position - ThreatPosition()) < kUnderFireRadius)
            underFire = true;
        break;
    default:
        break;
    }
}

void SoldierAgent::HearOfTarget(const glm::vec3& position) {
    if (!isActiveAndEnabled() || state == SoldierState::Dead || state == SoldierState::Flee)
        return;
    if (state == SoldierState::Engage)
        return; // it has its own picture; the squad's position is read in ThreatPosition
    // Full awareness without a sighting: the soldier turns and seeks cover at once, but UpdateFire
    // still waits until it has seen the target itself and its reaction time has passed.
    awareness = 1.0f;
    EnterEngage(position);
}

void SoldierAgent::OnHit(float) {
    if (state == SoldierState::Dead)
        return;
    hitEnd = Time::GameTime() + 0.35;
    underFire = true;
    if (state != SoldierState::Engage && state != SoldierState::Flee) {
        awareness = 1.0f;
        // With no target known, it assumes a threat 10 m straight ahead, so that the cover search
        // and the facing have a point to work with.
        EnterEngage(target ? target->transform.position()
                           : transform().position() + transform().forward() * 10.0f);
    }
}

// ---------------------------------------------------------------- states

void SoldierAgent::SetState(SoldierState s) {
    state = s;
    stateTime = Time::GameTime();
    if (s != SoldierState::Engage) {
        phase = EngagePhase::None;
        EndBurst();
        crouched = false;
    }
}

void SoldierAgent::EnterPatrol() {
    SetState(SoldierState::Patrol);
    system->ReleaseCover(InstanceId());
    coverSpot = -1;
    // Here, as with reloadEnd and flashEnd, a negative time means that nothing is pending.
    waitUntil = -1;
    if (!patrolRoute.empty()) {
        // Back to the nearest waypoint of the route.
        float best = 1e30f;
        // Empty entries of the route are passed over. If all are empty, the waypoint stays as it
        // was and the check below starts no walk.
        for (size_t i = 0; i < patrolRoute.size(); ++i)
            if (patrolRoute[i]) {
                const float d = glm::length(patrolRoute[i]->transform.position() - transform().position());
                if (d < best)
                    best = d, waypoint = static_cast<int>(i);
            }
        if (patrolRoute[waypoint])
            MoveTo(patrolRoute[waypoint]->transform.position(), walkSpeed);
    } else if (Flat(transform().position(), guardPosition) > kArriveDistance) {
        MoveTo(guardPosition, walkSpeed);
    } else {
        StopMoving();
    }
}

void SoldierAgent::EnterSuspicious(const glm::vec3& point) {
    SetState(SoldierState::Suspicious);
    investigatePoint = point;
    StopMoving();
}

void SoldierAgent::EnterEngage(const glm::vec3& known) {
    // Coming back from a flight continues the same fight, so the shot count and the reaction
    // already made are kept.
    const bool fresh = state != SoldierState::Engage && state != SoldierState::Flee;
    SetState(SoldierState::Engage);
    lastKnownPosition = known;
    if (fresh) {
        noticedTime = Time::GameTime();
        shotIndex = 0;
        reacted = false;
        if (lastSeenTime < 0)
            lastSeenTime = Time::GameTime();
    }
    // Restarts the contact clock; otherwise an old sighting could send UpdateEngage straight to a
    // search. Staying 0.01 s behind lets a squad sighting stamped at this moment still count as
    // the newer one in ThreatPosition.
    lastSeenTime = std::max(lastSeenTime, Time::GameTime() - 0.01);
    phase = EngagePhase::None;
    // A zero time and the underFire flag together open the cover branch at the next UpdateEngage,
    // whatever wait an earlier fight left behind.
    nextCoverSearch = 0;
    underFire = true; // look for cover at once
}

void SoldierAgent::EnterSearch(const glm::vec3& point) {
    SetState(SoldierState::Search);
    system->ReleaseCover(InstanceId());
    coverSpot = -1;
    investigatePoint = point;
    searchArrived = false;
    MoveTo(point, walkSpeed * 1.3f);
}

void SoldierAgent::EnterFlee(const glm::vec3& from) {
    SetState(SoldierState::Flee);
    fleeFrom = from;
    fleeing = true;
    system->ReleaseCover(InstanceId());
    coverSpot = -1;
    glm::vec3 away = transform().position() - from;
    away.y = 0;
    // Right on top of the grenade there is no direction away from it, and normalizing would give
    // NaN, so the soldier backs off the way it came.
    if (glm::length(away) < 0.1f)
        away = -transform().forward();
    away = glm::normalize(away);
    MoveTo(transform().position() + away * fleeDistance, runSpeed);
}

// Takes whichever sighting is newer, its own or the squad's, so a soldier that has lost the target
// keeps facing where a comrade last saw it.
glm::vec3 SoldierAgent::ThreatPosition() const {
    if (squad && squad->hasContact && squad->lastKnownTime > lastSeenTime)
        return squad->lastKnownPosition;
    return lastKnownPosition;
}

// A comrade's sightings also count as contact, so this soldier does not go off to search while its
// squad still sees the target.
double SoldierAgent::LastContactTime() const {
    double t = lastSeenTime;
    if (squad && squad->hasContact)
        t = std::max(t, squad->lastKnownTime);
    return t;
}

void SoldierAgent::UpdatePatrol() {
    const double now = Time::GameTime();
    // A soldier without a route is a guard: once back at the place where it started, it turns to
    // its original facing.
    if (patrolRoute.empty()) {
        if (Arrived()) {
            StopMoving();
            FaceToward(transform().position() + guardForward, Time::DeltaTime());
        }
        return;
    }
    // Covers a soldier that stands without a wait running, as when the next entry of the route is
    // empty. It then waits once more and moves on to the entry after that.
    if (!moving && waitUntil < 0)
        waitUntil = now + waitAtWaypoint;
    if (moving && Arrived()) {
        StopMoving();
        waitUntil = now + waitAtWaypoint;
    }
    if (waitUntil >= 0 && now >= waitUntil) {
        waitUntil = -1;
        // Wraps around: on a route of three, waypoint 2 is followed by 0.
        waypoint = (waypoint + 1) % static_cast<int>(patrolRoute.size());
        if (patrolRoute[waypoint])
            MoveTo(patrolRoute[waypoint]->transform.position(), walkSpeed);
    }
}

void SoldierAgent::UpdateSearch() {
    const double now = Time::GameTime();
    if (!searchArrived && Arrived()) {
        searchArrived = true;
        StopMoving();
        // stateTime is restarted on arrival, so from here it measures the look around; before that
        // it measures the walk, which is given up after 30 s.
        stateTime = now;
    }
    if (searchArrived) {
        // Look around: a slow sweep left and right.
        transform().Rotate(kUp, 70.0f * Time::DeltaTime() *
                                    (std::fmod(now - stateTime, 4.0) < 2.0 ? 1.0f : -1.0f));
        if (now - stateTime >= searchTime)
            EnterPatrol();
    } else if (now - stateTime > 30.0) {
        EnterPatrol(); // the point cannot be reached
    }
}

// Works in a fixed order: lost contact, choice of cover, the step of the current phase, reload,
// grenade, and gunfire last. Fire is decided last so that a phase changed above already counts in
// the same frame.
void SoldierAgent::UpdateEngage() {
    const double now = Time::GameTime();
    const glm::vec3 threat = ThreatPosition();
    const glm::vec3 threatEye = threat + glm::vec3(0, 1.5f, 0);

    // A burst under way is finished first; changing state would cut it off.
    if (now - LastContactTime() > loseContactTime && burstLeft == 0) {
        EnterSearch(threat);
        return;
    }

    // Cover: find some when there is none, or when shot at where the cover does not hide us.
    if ((underFire || phase == EngagePhase::Open) && now >= nextCoverSearch &&
        phase != EngagePhase::ToCover) {
        auto& spots = system->Spots();
        // The index is checked against the list because the list can shrink when a cover point is
        // removed.
        const bool covered = coverSpot >= 0 && coverSpot < static_cast<int>(spots.size()) &&
                             AgentsSystem::Protects(spots[coverSpot], threatEye);
        if (!covered) {
            // At most one search every 1.5 s, since each may cast a dozen rays. A soldier in the
            // open keeps trying at that pace even when nobody shoots at it.
            nextCoverSearch = now + 1.5;
            const int spot = system->FindCover(InstanceId(), transform().position(), threatEye,
                                               coverSearchRadius, preferredRange, 6.0f);
            // If no spot is found, a soldier already hiding or peeking stays in its phase; only
            // one without a phase is sent into the open.
            if (spot >= 0 && system->ReserveCover(spot, InstanceId())) {
                coverSpot = spot;
                phase = EngagePhase::ToCover;
                crouched = false;
                MoveTo(spots[spot].position, runSpeed);
            } else if (phase == EngagePhase::None) {
                phase = EngagePhase::Open;
                StopMoving();
            }
        }
        underFire = false;
    }
    // The switch below has no case for None, so a soldier that still has no phase fights in the
    // open.
    if (phase == EngagePhase::None) {
        phase = EngagePhase::Open;
        StopMoving();
    }

    switch (phase) {
    case EngagePhase::ToCover:
        if (Arrived()) {
            StopMoving();
            phase = EngagePhase::Hide;
            crouched = true;
            phaseEnd = now + hideTime * EngineRandom().Range(0.6f, 1.2f);
            // A high cover is peeked around its side: the side that sees the threat.
            peekOffset = glm::vec3(0.0f);
            const CoverSpot& s = system->Spots()[coverSpot];
            if (!s.low) {
                // For an obstacle toward +z the side is +x, so the spots tried are 0.9 m to +x,
                // then 0.9 m to -x. The ray stops 0.5 m short of the threat's eye so that the
                // threat's own body does not block it. If neither side is clear, the offset stays
                // zero and the soldier just stands up where it is, as it does behind low cover.
                const glm::vec3 side = glm::normalize(glm::cross(kUp, s.normal));
                for (float sign : {1.0f, -1.0f}) {
                    const glm::vec3 p = s.position + side * (sign * 0.9f) + glm::vec3(0, 1.5f, 0);
                    const glm::vec3 d = threatEye - p;
                    if (!Physics::Raycast(p, glm::normalize(d), nullptr, glm::length(d) - 0.5f,
                                          kDefaultRaycastLayers, TriggerQuery::Ignore)) {
                        peekOffset = side * (sign * 0.9f);
                        break;
                    }
                }
            }
        }
        break;
    case EngagePhase::Hide:
        crouched = true;
        if (ammo <= 0 && reloadEnd < 0)
            reloadEnd = now + reloadTime;
        // No peek during a reload. The reload is completed further down, after this switch, so the
        // soldier comes out in the next frame at the earliest.
        if (now >= phaseEnd && reloadEnd < 0) {
            phase = EngagePhase::Peek;
            crouched = false;
            phaseEnd = now + peekTime * EngineRandom().Range(0.7f, 1.3f);
            if (glm::length(peekOffset) > 0)
                MoveTo(system->Spots()[coverSpot].position + peekOffset, walkSpeed);
        }
        break;
    case EngagePhase::Peek:
        crouched = false;
        // The peek may run past its time to finish a burst. An empty magazine ends it early, and
        // the reload then starts under Hide.
        if ((now >= phaseEnd || ammo <= 0) && burstLeft == 0) {
            phase = EngagePhase::Hide;
            crouched = true;
            phaseEnd = now + hideTime * EngineRandom().Range(0.7f, 1.3f);
            if (glm::length(peekOffset) > 0)
                MoveTo(system->Spots()[coverSpot].position, walkSpeed);
        }
        break;
    case EngagePhase::Open:
        crouched = false;
        if (ammo <= 0 && reloadEnd < 0)
            reloadEnd = now + reloadTime;
        break;
    default:
        break;
    }

    if (reloadEnd >= 0 && now >= reloadEnd) {
        reloadEnd = -1;
        ammo = magazine;
    }

    // Grenades: for a target that keeps out of sight, not too near and not too far.
    if (grenades > 0 && grenadeTemplate && now >= nextThrowTime && !targetVisible &&
        now - lastSeenTime > 1.5 && reloadEnd < 0 && burstLeft == 0 && phase != EngagePhase::ToCover) {
        // Only a threat out of sight for more than 1.5 s, and between 8 m and throwRange away,
        // draws a grenade; it is aimed at the last known position, not at the target itself.
        const float d = Flat(transform().position(), threat);
        if (d >= kMinThrowDistance && d <= throwRange)
            ThrowGrenade(threat);
    }

    if (phase == EngagePhase::Peek || phase == EngagePhase::Open)
        UpdateFire();
    else
        EndBurst();
}

// ---------------------------------------------------------------- weapons

void SoldierAgent::UpdateFire() {
    const double now = Time::GameTime();
    if (burstLeft == 0) {
        if (!targetVisible || !reacted || now < firstShotTime || now < nextBurstTime || ammo <= 0 ||
            reloadEnd >= 0 || now < throwEnd || !bulletTemplate || !target)
            return;
        if (glm::length(TargetPoint(false) - EyePosition()) > maxFireRange)
            return;
        // Asked last, once nothing else stands in the way, so that a soldier unable to shoot does
        // not keep a token from the others. When refused, it asks again after 0.2 s.
        if (squad && !squad->TakeFireToken(*this)) {
            nextBurstTime = now + 0.2; // wait for a turn
            return;
        }
        burstLeft = std::max(burstCount, 1);
        nextShotTime = now;
        firing = true;
    }
    // A loop, because a long frame can owe several shots: with an interval of 0.1 s and the first
    // shot fired at 10.0, a next frame at 10.25 fires those due at 10.1 and 10.2. The target is
    // checked again before each shot, since the one before may have changed things.
    while (burstLeft > 0 && now >= nextShotTime) {
        if (!targetVisible || ammo <= 0 || !target) {
            EndBurst();
            return;
        }
        Shoot();
        --burstLeft;
        nextShotTime += std::max(fireInterval, 0.01f);
        if (burstLeft == 0 || ammo <= 0)
            EndBurst();
    }
}

void SoldierAgent::EndBurst() {
    // Runs every frame while the soldier hides, so the pause is set only when there was a burst to
    // end; otherwise it would be pushed back forever. Testing firing as well catches the burst
    // whose last shot has just brought burstLeft to zero.
    if (burstLeft > 0 || firing) {
        nextBurstTime = Time::GameTime() + burstPause * EngineRandom().Range(0.8f, 1.3f);
        if (squad)
            squad->ReturnFireToken(*this);
    }
    burstLeft = 0;
    firing = false;
}

// Relies on UpdateFire having checked target, ammunition and the bullet template.
void SoldierAgent::Shoot() {
    const glm::vec3 from = muzzle ? muzzle->transform.position()
                                  : EyePosition() + transform().forward() * 0.5f - glm::vec3(0, 0.2f, 0);
    const glm::vec3 aimPoint = TargetPoint(false);
    const float speed = targetMover ? glm::length(targetMover->velocity()) : 0.0f;
    const float spread = SpreadDegrees(aim, glm::length(aimPoint - from), speed, Posture(),
                                       squad ? squad->accuracyScale : 1.0f);
    const glm::vec3 dir = ShotDirection(aim, EngineRandom(), from, aimPoint, shotIndex, spread);
    ++shotIndex;
    ++shotsFired;
    --ammo;
    // A pool of bullets: enough for one tracer per shot of a burst to stay up its time.
    constexpr size_t kPool = 4;
    // The pool grows by one bullet per shot up to four and is then used in turn: shots 0 to 3 each
    // use the bullet just made for them, and shot 4 takes the first one again.
    if (bulletPool.size() < kPool) {
        if (GameObject* shot = world().Instantiate(bulletTemplate.Get(), from, LookRotation(dir)))
            if (Ref<SoldierBullet> b = shot->GetComponent<SoldierBullet>()) {
                b->reuse = true;
                bulletPool.push_back(b);
            }
    }
    Ref<SoldierBullet> bullet =
        bulletPool.empty() ? Ref<SoldierBullet>() : bulletPool[nextBullet++ % bulletPool.size()];
    if (bullet) {
        bullet->Fire(from, dir);
        // Roots are compared so that a hit on any part of the target counts.
        if (bullet->struck && target && &bullet->struck->root() == &target->root())
            ++shotsOnTarget;
    }
    Flash(true);
    flashEnd = Time::GameTime() + 0.05;
    // The shot is a noise like any other, so patrolling soldiers within earshot turn suspicious of
    // it.
    AgentsSystem::ReportNoise(world(), from, 1.0f);
}

void SoldierAgent::Flash(bool on) {
    // The flash's parts are switched, not its object: switching objects on and off rebuilds the
    // world's call lists.
    if (!muzzleFlash)
        return;
    // The object is switched on once and then left on; from there only its components change.
    if (!muzzleFlash->activeSelf())
        muzzleFlash->SetActive(true);
    for (Component* c : muzzleFlash->components())
        c->SetEnabled(on);
}

void SoldierAgent::ThrowGrenade(const glm::vec3& at) {
    const double now = Time::GameTime();
    nextThrowTime = now + throwCooldown;
    // For these 0.8 s UpdateFire starts no burst and the throwing pose is shown.
    throwEnd = now + 0.8;
    --grenades;
    const glm::vec3 from = hand ? hand->transform.position() : transform().position() + glm::vec3(0, 1.7f, 0);
    GameObject* g = world().Instantiate(grenadeTemplate.Get(), from, glm::quat(1, 0, 0, 0));
    if (!g)
        return;
    // The lob needs a positive downward pull: a gravity of -9.81 becomes 9.81, and the floor of
    // 0.1 keeps a world without gravity from passing zero.
    if (Ref<SoldierGrenade> grenade = g->GetComponent<SoldierGrenade>())
        grenade->Throw(LobVelocity(from, at, std::max(-Physics::gravity().y, 0.1f), throwAngle));
    // Its flight must not be stopped by the thrower's own body.
    std::vector<Collider*> mine, its;
    gameObject().GetComponentsInChildren<Collider>(mine, true);
    g->GetComponentsInChildren<Collider>(its, true);
    for (Collider* a : mine)
        for (Collider* b : its)
            Physics::IgnoreCollision(*a, *b);
}

// ---------------------------------------------------------------- movement

void SoldierAgent::IgnoreOwnParts() {
    // The soldier's own body parts never stop its mover. A collider made anew (a body switching
    // to kinematic rebuilds its colliders) loses its ignored pairs, so this is checked each frame.
    if (!mover)
        return;
    // An id of 0 means that the physics collider does not exist yet. Remembering the last id
    // handled means the call to physics is made only when a part has been rebuilt.
    for (OwnPart& p : ownParts)
        if (p.collider && p.collider->PhysicsId() != 0 && p.collider->PhysicsId() != p.ignoredId) {
            p.ignoredId = p.collider->PhysicsId();
            Physics::IgnoreCollision(*mover, *p.collider);
        }
}

// Replaces the current path. Without a mesh, or when the mesh gives no path, the soldier heads
// straight for the goal. A partial path is followed as well and counts as success.
bool SoldierAgent::MoveTo(const glm::vec3& goal, float speed) {
    path.clear();
    pathIndex = 0;
    NavigationSystem* nav = world().GetSystem<NavigationSystem>();
    NavMesh* mesh = nav ? nav->Mesh() : nullptr;
    bool ok = true;
    if (mesh) {
        const NavPathStatus status = mesh->FindPath(transform().position(), goal, path);
        ok = status == NavPathStatus::Ok || status == NavPathStatus::Partial;
    }
    if (!mesh || path.empty())
        path.assign(1, goal);
    else if (path.size() > 1)
        pathIndex = 1; // the first point is where it stands
    moving = true;
    moveSpeed = speed;
    return ok;
}

void SoldierAgent::StopMoving() {
    moving = false;
    path.clear();
    pathIndex = 0;
}

// Also true for a soldier that was never sent anywhere. Steer advances pathIndex after the state's
// update has run, so an arrival is noticed one frame later.
bool SoldierAgent::Arrived() const {
    return !moving || pathIndex >= path.size();
}

void SoldierAgent::FaceToward(const glm::vec3& point, float dt) {
    glm::vec3 d = point - transform().position();
    d.y = 0;
    if (glm::length(d) < 1e-3f)
        return;
    const glm::quat want = LookRotation(glm::normalize(d));
    const glm::quat now = transform().rotation();
    const float angle = AngleBetween(now, want);
    const float step = turnSpeed * dt;
    // Slerps by the share of the angle allowed this frame: a step of 3 toward an angle of 30 gives
    // 0.1. A tiny angle snaps to the goal, which also avoids dividing by zero.
    transform().SetRotation(angle <= step || angle < 1e-3f ? want : glm::slerp(now, want, step / angle));
}

void SoldierAgent::Steer(float dt) {
    glm::vec3 velocity(0.0f);
    if (moving) {
        // A loop, so that several path points lying close together are passed in one frame.
        while (pathIndex < path.size() && Flat(transform().position(), path[pathIndex]) < kArriveDistance)
            ++pathIndex;
        if (pathIndex < path.size()) {
            glm::vec3 d = path[pathIndex] - transform().position();
            d.y = 0;
            const float len = glm::length(d);
            // Slows down so as not to overshoot in a long frame: at 5 m/s and 0.1 s the step would
            // be 0.5 m, so a point 0.46 m away is approached at 4.6 m/s.
            if (len > 1e-4f)
                velocity = d / len * std::min(moveSpeed, len / std::max(dt, 1e-4f));
        }
    }
    if (mover)
        mover->SimpleMove(velocity);
    else
        transform().Translate(velocity * dt, false);

    // Facing: the threat while fighting, the noise while suspicious, else the way it goes.
    if (state == SoldierState::Engage && phase != EngagePhase::ToCover)
        FaceToward(targetVisible && target ? target->transform.position() : ThreatPosition(), dt);
    else if (state == SoldierState::Suspicious)
        FaceToward(investigatePoint, dt);
    else if (glm::length(velocity) > 0.1f)
        FaceToward(transform().position() + velocity, dt);
}

void SoldierAgent::UpdateAnimator(float speed) {
    AnimatorMachine& machine = animator->Machine();
    AnimatorParams& p = animatorParams;
    // Parameter indices are looked up once per animator. The binding is recorded only when a
    // controller is there, so a late load is retried each frame and a swapped animator is bound
    // anew.
    if (p.bound != animator.Get()) {
        if (!machine.Controller())
            return; // not loaded yet (or a bad file, logged by the animator)
        p.bound = animator.Get();
        p.speed = animator->ParameterIndex("Speed");
        p.engaged = animator->ParameterIndex("Engaged");
        p.crouched = animator->ParameterIndex("Crouched");
        p.firing = animator->ParameterIndex("Firing");
        p.reloading = animator->ParameterIndex("Reloading");
        p.throwing = animator->ParameterIndex("Throwing");
        p.hurt = animator->ParameterIndex("Hurt");
    }
    const double now = Time::GameTime();
    machine.SetFloat(p.speed, speed);
    machine.SetBool(p.engaged, state == SoldierState::Engage);
    machine.SetBool(p.crouched, crouched);
    machine.SetBool(p.firing, firing);
    machine.SetBool(p.reloading, reloadEnd >= 0);
    machine.SetBool(p.throwing, now < throwEnd);
    machine.SetBool(p.hurt, now < hitEnd);
}

void SoldierAgent::UpdatePose() {
    // The intended speed, not the measured one, so a soldier held up by an obstacle keeps its
    // walking pose.
    const float speed = moving && pathIndex < path.size() ? moveSpeed : 0.0f;
    // The animator's machine picks the pose from these (data/animators/soldier.json); the clip
    // player is told the clip itself, in the same order of precedence.
    if (animator) {
        UpdateAnimator(speed);
        return;
    }
    if (!animation)
        return;
    const double now = Time::GameTime();
    const std::string* want = &idleClip;
    // The first match wins: a hit shows over a throw, a throw over a reload, and a reload over
    // running. Above 2.5 m/s the run clip is used, so a walk speed of 2 shows running during a
    // search, where it is raised to 2.6.
    if (now < hitEnd)
        want = &hitClip;
    else if (now < throwEnd)
        want = &throwClip;
    else if (reloadEnd >= 0)
        want = &reloadClip;
    else if (speed > 2.5f)
        want = &runClip;
    else if (speed > 0.1f)
        want = &walkClip;
    else if (firing)
        want = &fireClip;
    else if (crouched)
        want = &crouchClip;
    else if (state == SoldierState::Engage)
        want = &aimClip;
    // The fade starts only on a change; repeating it each frame would keep restarting it. An unset
    // clip name leaves the current clip playing.
    if (*want != currentClip && !want->empty()) {
        currentClip = *want;
        animation->CrossFade(currentClip, 0.15f);
    }
}

// Senses come first so that the state's update works with fresh knowledge, and movement follows so
// that a new goal takes effect in the same frame. A dead soldier no longer steers but still gets
// its pose.
void SoldierAgent::OnUpdate() {
    const float dt = Time::DeltaTime();
    const double now = Time::GameTime();
    if (now >= nextPerception) {
        const float since = static_cast<float>(now - lastPerception);
        lastPerception = now;
        // Adding the interval to the due time keeps the soldier's own offset from the others. With
        // 0.2 s and a look due at 1.0, a frame at 1.05 sets the next to 1.2; after a stall until
        // 1.5, that would already be past, so it becomes 1.7 instead of making up the missed
        // looks.
        nextPerception += std::max(perceptionInterval, 0.01f);
        if (nextPerception <= now)
            nextPerception = now + perceptionInterval;
        Perceive(since);
        CheckGrenades();
    }
    switch (state) {
    case SoldierState::Patrol:
        UpdatePatrol();
        break;
    case SoldierState::Suspicious:
        if (now - stateTime >= suspiciousTime)
            EnterPatrol();
        break;
    case SoldierState::Engage:
        UpdateEngage();
        break;
    case SoldierState::Search:
        UpdateSearch();
        break;
    case SoldierState::Flee: {
        bool live = false;
        for (SoldierGrenade* g : system->Grenades())
            live =
                live || (g->armed && glm::length(g->transform().position() - fleeFrom) < fleeRadius + 2.0f);
        // The flight ends only when the run is finished and no armed grenade is left near the
        // place fled from. The 2 m beyond fleeRadius keep one that rolled a little from being
        // overlooked. A soldier still fully aware returns to the fight; any other turns to look at
        // that place.
        if (!live && Arrived()) {
            if (awareness >= 1.0f)
                EnterEngage(lastKnownPosition);
            else
                EnterSuspicious(fleeFrom);
        }
        break;
    }
    default:
        break;
    }
    if (flashEnd >= 0 && now >= flashEnd) {
        Flash(false);
        flashEnd = -1;
    }
    if (state != SoldierState::Dead) {
        IgnoreOwnParts();
        Steer(dt);
    }
    UpdatePose();
}

} // namespace dz

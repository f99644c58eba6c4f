/*
 * Keeps the player's hit points and turns hits, falls, landings, climbs and shakes into sounds and
 * view movement. Messages start short routines that rotate the pivots kickGO and kickGO2, while
 * OnUpdate pulls both back to rest every frame. ApplyDamage and PlayerFallDamage lower hitPoints
 * and call Die when none are left, and Die swaps the player for a ragdoll. OnUpdate also
 * regenerates hitPoints and runs down time, from which alpha is derived.
 */
#include "game/player/HealthControllerPlayer.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Interpolation.h"
#include "engine/math/Random.h"
#include "engine/math/Rotation.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Rigidbody.h"

#include "game/Messages.h"
#include <cmath>
#include <cstdint>

namespace dz {

namespace {
const glm::quat kIdentity{1, 0, 0, 0};
}

void HealthControllerPlayer::Reflect(TypeBuilder<HealthControllerPlayer>& t) {
    DZ_FIELDS(t, maximumHitPoints, hitPoints, regenerationSpeed, protectFromDamage, deadReplacement, time,
              alpha, playsoundsGO, dieSound, legsHitGround, bodyHitGround, fallDamage, deadFallDamage,
              hitSound, returnSpeed, kickGO, kickGO2, kbamount, minOffset, maxoffset, kbtime, kickGO3,
              footStepScript);
    t.Message(msg::ApplyDamage, &HealthControllerPlayer::ApplyDamage);
    t.Message(msg::PlayerFallDamage, &HealthControllerPlayer::PlayerFallDamage);
    t.Message(msg::Grounded, &HealthControllerPlayer::Grounded);
    t.Message(msg::ClimbEffect, &HealthControllerPlayer::ClimbEffect);
    t.Message(msg::Shake, &HealthControllerPlayer::Shake);
    // Die can also be sent as a message, so it may run while hitPoints is still above zero.
    t.Message(msg::Die, &HealthControllerPlayer::Die);
    t.Operation("PlayAudioClip", &HealthControllerPlayer::PlayAudioClip);
}
DZ_REGISTER_COMPONENT(HealthControllerPlayer)

float HealthControllerPlayer::RandomRange(float lo, float hi) const {
    return EngineRandom().Range(lo, hi);
}

void HealthControllerPlayer::OnStart() {
    alpha = 0.0f;
    // The shake writes random turns into its target and only kickGO is brought back to rest, so
    // the view kick pivot is the one object that may shake.
    if (kickGO3.Get() != kickGO.Get()) {
        // An empty kickGO3 is filled without a message; only a different object that was set gets
        // logged.
        if (kickGO3)
            Log::Info("HealthControllerPlayer on '" + gameObject().Path() + "': kickGO3 '" + kickGO3->Path() +
                      "' is not the view kick pivot; the view kick pivot shakes instead");
        kickGO3 = kickGO;
    }
}

AudioSource* HealthControllerPlayer::PlayAudioClip(AssetRef<AudioClipAsset> clip, const glm::vec3& position,
                                                   float volume) {
    return PlayClipAtPoint(world(), clip, position, volume, Time::TimeScale());
}

void HealthControllerPlayer::ApplyDamage(int damage) {
    // Armour is a flat amount: with protectFromDamage 20, a hit of 20 does nothing and a hit of 50
    // takes 30. A player already at zero ignores further hits, so Die is not called again from
    // here.
    if (hitPoints <= 0.0f || damage <= protectFromDamage)
        return;
    // In 64 bits: a huge hit (the kill zone's, the console's) above a negative armour would
    // overflow an int and heal the player instead.
    hitPoints -= static_cast<float>(static_cast<int64_t>(damage) - protectFromDamage);
    StartRoutine(HitCameraEffect(kickGO2, glm::vec3(0.0f), kbtime));
    if (!hitSound.empty()) {
        // The integer Range leaves out its upper bound, so size() itself is not drawn as an index.
        PlayAudioClip(hitSound[EngineRandom().Range(0, static_cast<int>(hitSound.size()))],
                      transform().position(), 1.0f);
        // A second, quieter hit sound is laid over the first, with its own draw. It is skipped
        // while that source is still playing, so quick hits do not cut it off.
        if (playsoundsGO) {
            if (Ref<AudioSource> second = playsoundsGO->GetComponent<AudioSource>();
                second && !second->IsPlaying()) {
                second->clip = hitSound[EngineRandom().Range(0, static_cast<int>(hitSound.size()))];
                second->volume = 0.4f;
                second->Play();
            }
        }
    }
    time = 2.0f;
    if (hitPoints <= 0.0f)
        Die();
}

void HealthControllerPlayer::PlayerFallDamage(int damage) {
    if (hitPoints < static_cast<float>(damage)) {
        PlayAudioClip(deadFallDamage, transform().position(), 1.0f);
    } else if (Ref<AudioSource> own = GetComponent<AudioSource>(); own && fallDamage) {
        own->PlayOneShot(fallDamage, 1.0f);
    }
    // Armour does not count for falls: the full damage comes off, unlike in ApplyDamage.
    hitPoints -= static_cast<float>(damage);
    if (hitPoints <= 0.0f) {
        Die();
        // Die deactivates the player once the ragdoll stands in for him, so the view kicks below
        // are left out.
        return;
    }
    StartRoutine(
        FallCameraEffect(kickGO, glm::vec3(kbamount, RandomRange(minOffset, maxoffset), 0.0f), kbtime));
    StartRoutine(
        FallWeaponEffect(kickGO2, glm::vec3(kbamount, RandomRange(minOffset, maxoffset), 0.0f), kbtime));
    time = 4.0f;
}

void HealthControllerPlayer::Grounded(int note) {
    // A landing kicks with a third of a fall's angle and half its sideways spread. The camera's
    // kick is also slower: with kbtime 0.3 it takes 1 second, and the weapon's takes 0.6.
    StartRoutine(FallCameraEffect(
        kickGO, glm::vec3(kbamount / 3.0f, RandomRange(minOffset * 0.5f, maxoffset * 0.5f), 0.0f),
        kbtime / 0.3f));
    StartRoutine(FallWeaponEffect(
        kickGO2, glm::vec3(kbamount / 3.0f, RandomRange(minOffset * 0.5f, maxoffset * 0.5f), 0.0f),
        kbtime * 2.0f));
    // A note of 2 ends here with the body sound; any other value goes on to the leg sound and the
    // footstep script's landing routine.
    if (note == 2) {
        if (Ref<AudioSource> own = GetComponent<AudioSource>(); own && bodyHitGround)
            own->PlayOneShot(bodyHitGround, 0.8f);
        return;
    }
    PlayAudioClip(legsHitGround, transform().position(), 0.1f);
    // The landing steps run as a routine of this component, so they stop with the player.
    if (Component* steps = footStepScript.Get()) {
        StartReceiverRoutine(*this, *steps, msg::JumpLand);
    }
}

// Effect 1 turns both pivots about x with a random y, effect 2 about z alone, and any other value
// about all three axes. Camera and weapon draw their random parts separately, so they do not move
// in lockstep.
void HealthControllerPlayer::ClimbEffect(int effect) {
    if (effect == 1) {
        StartRoutine(
            FallCameraEffect(kickGO, glm::vec3(40.0f, RandomRange(minOffset, maxoffset), 0.0f), 0.3f));
        StartRoutine(
            FallWeaponEffect(kickGO2, glm::vec3(40.0f, RandomRange(minOffset, maxoffset), 0.0f), 0.3f));
    } else if (effect == 2) {
        StartRoutine(FallCameraEffect(kickGO, glm::vec3(0.0f, 0.0f, 40.0f), 0.6f));
        StartRoutine(FallWeaponEffect(kickGO2, glm::vec3(0.0f, 0.0f, 40.0f), 0.6f));
    } else {
        // A whole number from -5 to 4, each kick its own draw.
        const float r1 = static_cast<float>(EngineRandom().Range(-5, 5));
        StartRoutine(FallCameraEffect(kickGO, glm::vec3(15.0f, r1, 10.0f), 0.5f));
        const float r2 = static_cast<float>(EngineRandom().Range(-5, 5));
        StartRoutine(FallWeaponEffect(kickGO2, glm::vec3(15.0f, r2, 10.0f), 0.5f));
    }
}

// Each step is computed from the stored start and end, not from the current rotation, so a kick
// writes over what OnUpdate or another kick did to the same pivot. The parameters are taken by
// value because the routine outlives the call, and references to the caller's temporaries would
// dangle.
Routine HealthControllerPlayer::Kick(Ref<GameObject> goTransform, glm::vec3 kbDirection, float time) {
    if (!goTransform)
        co_return;
    const glm::quat start = goTransform->transform.localRotation();
    // Multiplying on the right turns the pivot about its own axes, on top of whatever an earlier
    // kick has left.
    const glm::quat end = start * EulerToQuat(kbDirection);
    // A kick of no duration reaches its end in its first frame.
    const float rate = time > 0.0f ? 1.0f / time : 0.0f;
    float t = 0.0f;
    for (;;) {
        // With time 0.5 the rate is 2, so a frame of 0.1 seconds adds 0.2 and the kick takes about
        // five frames.
        t = rate > 0.0f ? t + Time::DeltaTime() * rate : 1.0f;
        // The target can be destroyed while the routine waits, so it is checked again before each
        // write.
        if (!goTransform)
            co_return;
        goTransform->transform.SetLocalRotation(Slerp(start, end, t));
        co_await WaitFrame{};
        if (t >= 1.0f)
            co_return;
    }
}

Routine HealthControllerPlayer::FallCameraEffect(Ref<GameObject> goTransform, glm::vec3 kbDirection,
                                                 float time) {
    return Kick(goTransform, kbDirection, time);
}
Routine HealthControllerPlayer::FallWeaponEffect(Ref<GameObject> goTransform, glm::vec3 kbDirection,
                                                 float time) {
    return Kick(goTransform, kbDirection, time);
}
Routine HealthControllerPlayer::HitCameraEffect(Ref<GameObject> goTransform, glm::vec3 kbDirection,
                                                float time) {
    return Kick(goTransform, kbDirection, time);
}

// Reads kickGO rather than kickGO3, so the shake stays on a pivot that OnUpdate restores even if
// kickGO3 is changed after the start.
GameObject* HealthControllerPlayer::ShakeTarget() const {
    return kickGO.Get();
}

Routine HealthControllerPlayer::Shake(float shakeTime) {
    // The negated comparison also turns away NaN. An infinite time would make the rate zero, f
    // would not fall and the routine would not end.
    if (!(shakeTime > 0.0f) || !std::isfinite(shakeTime))
        co_return;
    float f = 1.0f;
    const float rate = 1.0f / shakeTime;
    for (;;) {
        f -= Time::DeltaTime() * rate;
        // The reach shrinks with f: at time scale 1 it starts near 0.02 and is 0.01 halfway
        // through. At time scale 0 it is zero and nothing is written.
        const float a = Time::TimeScale() * f / 50.0f;
        if (a > 0.0f) {
            if (GameObject* target = ShakeTarget()) {
                // Starting from the current rotation lets the noise add up from frame to frame;
                // the pull in OnUpdate is what brings the view back.
                glm::quat q = target->transform.rotation();
                Random& rng = EngineRandom();
                q.x += rng.Range(-a, a);
                q.y += rng.Range(-a, a);
                q.z += rng.Range(-a, a);
                target->transform.SetRotation(q);
            }
        }
        co_await WaitFrame{};
        if (f <= 0.0f)
            co_return;
    }
}

void HealthControllerPlayer::OnUpdate() {
    const float dt = Time::DeltaTime();
    // Return to rest: the kicks and this pull run together, so a kick never quite reaches its
    // full angle and then drifts back.
    if (kickGO)
        kickGO->transform.SetLocalRotation(
            Slerp(kickGO->transform.localRotation(), kIdentity, dt * returnSpeed * 0.5f));
    // The weapon pivot returns at half the camera's rate: with returnSpeed 4 and a frame of 0.02
    // seconds, kickGO covers 0.04 of its remaining turn and kickGO2 0.02.
    if (kickGO2)
        kickGO2->transform.SetLocalRotation(
            Slerp(kickGO2->transform.localRotation(), kIdentity, dt * returnSpeed * 0.25f));

    // The lower bound keeps a dead player from healing back to life. The clamp that follows
    // removes what the last step adds beyond the maximum.
    if (hitPoints > 0.0f && hitPoints < maximumHitPoints)
        hitPoints += dt * regenerationSpeed;
    if (hitPoints > maximumHitPoints)
        hitPoints = maximumHitPoints;

    if (time > 0.0f)
        time -= dt;
    // A hit sets time to 2, so alpha starts near 1.5 and reaches zero after about 1.5 seconds; a
    // fall's 4 gives about 3.5. Once time has run out, alpha rests at about -0.5.
    alpha = time - 0.5f;
}

// Gives the clone the character's pose by walking both trees and pairing children by name. A
// parent is placed before its children, because moving it later would carry them off their world
// positions. A child with no match keeps the template's pose, and so does its whole branch.
void HealthControllerPlayer::CopyTransformsRecurse(const Transform& src, Transform& dst,
                                                   const glm::vec3& velocity) {
    if (Ref<Rigidbody> body = dst.gameObject().GetComponent<Rigidbody>()) {
        body->SetVelocity(velocity);
        body->SetUseGravity(true);
    }
    dst.SetPositionAndRotation(src.position(), src.rotation());
    for (GameObject* child : dst.gameObject().children())
        if (GameObject* match = src.gameObject().FindChild(child->name))
            CopyTransformsRecurse(match->transform, child->transform, velocity);
}

void HealthControllerPlayer::Die() {
    const Template* replacement = deadReplacement.Get();
    if (!replacement || !replacement->IsValid())
        return;
    // The death sound gives way to one already playing on the player's own AudioSource.
    if (Ref<AudioSource> own = GetComponent<AudioSource>(); !own || !own->IsPlaying())
        PlayAudioClip(dieSound, transform().position(), 1.0f);
    ReplaceWithRagdoll(gameObject(), *replacement);
}

// Returns null and leaves the character active when the clone cannot be made, so he does not
// vanish without a body in his place.
GameObject* HealthControllerPlayer::ReplaceWithRagdoll(GameObject& character, const Template& replacement) {
    World& world = character.world();
    Transform& pose = character.transform;
    GameObject* clone = world.Instantiate(&replacement, pose.position(), pose.rotation());
    if (!clone)
        return nullptr;
    // A Rigidbody's velocity is preferred to a CharacterMover's; with neither, the ragdoll starts
    // at rest.
    glm::vec3 velocity(0.0f);
    if (Ref<Rigidbody> body = character.GetComponent<Rigidbody>())
        velocity = body->velocity();
    else if (Ref<CharacterMover> mover = character.GetComponent<CharacterMover>())
        velocity = mover->velocity();
    CopyTransformsRecurse(pose, clone->transform, velocity);
    // Comes last, after pose and velocity have been read, and deactivates the character without
    // destroying him.
    character.SetActive(false);
    return clone;
}

} // namespace dz

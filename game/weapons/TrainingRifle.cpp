/*
 * Turns a held fire button into timed ray shots: OnUpdate keeps the cadence and Fire does the
 * rest, counting, damaging, sounding and reporting the shot. Sound and noise follow a miss as well
 * as a hit.
 */
#include "game/weapons/TrainingRifle.h"

#include "engine/agents/AgentsSystem.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/enemies/Damage.h"

namespace dz {

void TrainingRifle::Reflect(TypeBuilder<TrainingRifle>& t) {
    DZ_FIELDS(t, damage, fireInterval, range, loudness, shotSound, shotsFired, hits);
}
DZ_REGISTER_COMPONENT(TrainingRifle)

void TrainingRifle::OnUpdate() {
    static const InputId kFire1("Fire1");
    if (Input::GetButton(kFire1) && Time::GameTime() >= nextShot) {
        // Counted from the present frame, so late shots aren't made up: 0.13 s at 0.05 s frames
        // gives one shot every 0.15 s.
        nextShot = Time::GameTime() + fireInterval;
        Fire();
    }
}

void TrainingRifle::Fire() {
    // Without a tagged camera the ray starts from this object's own transform.
    GameObject* eye = world().FindWithTag("MainCamera");
    const Transform& from = eye ? eye->transform : transform();
    ++shotsFired;
    RaycastHit hit;
    // Layer 8 is the first-person weapon's own.
    if (Physics::Raycast(from.position(), from.forward(), &hit, range, kDefaultRaycastLayers & ~(1u << 8),
                         TriggerQuery::Ignore) &&
        hit.collider) {
        ++hits;
        SendDamage(*hit.collider, MessageArg(damage));
    }
    if (shotSound)
        PlayClipAtPoint(world(), shotSound, from.position(), 0.6f);
    AgentsSystem::ReportNoise(world(), transform().position(), loudness);
}

} // namespace dz

/*
 * Does the whole blast once, in OnStart, in two passes over the colliders around the centre. The
 * first covers the full radius and deals with the player; the second covers a third of it and
 * deals with damage receivers and rigid bodies. Both use a ray from the centre as the test for
 * cover. The noise report follows, and the object then lingers until its timeout.
 */
#include "game/explosives/ExplosionAdvancedNew.h"

#include "engine/agents/AgentsSystem.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemies/Damage.h"
#include "game/player/HealthControllerPlayer.h"

#include <algorithm>
#include <cmath>

namespace dz {

void ExplosionAdvancedNew::OnStart() {
    const glm::vec3 c = transform().position();
    const float r = explosionRadius, d = explosionDamage;
    // Length of the rays and radius of the second pass: the default radius of 5 gives about 1.67.
    const float reach = r / 3.0f;

    // The player: shaken anywhere within the radius, hurt only when the short ray reaches him.
    for (Collider* col : Physics::OverlapSphere(c, r)) {
        GameObject& o = col->gameObject();
        Ref<HealthControllerPlayer> health = o.GetComponent<HealthControllerPlayer>();
        if (!health) {
            continue;
        }
        StartRoutine(health->Shake(1.0f));
        const glm::vec3 p = o.transform.position();
        const glm::vec3 to = p - c;
        RaycastHit hit;
        // The length test comes first because a zero vector can't be normalized. A ray that
        // strikes another object first means the player is behind cover.
        if (glm::length(to) <= 0.0f || !Physics::Raycast(c, glm::normalize(to), &hit, reach) ||
            hit.gameObject.Get() != &o) {
            continue;
        }
        // Distance is taken to a point 1 above the player's position. With the defaults, 2.5 away
        // gives a share of 0.5, so 50 damage, and the integer halving leaves 25.
        const float share = std::clamp(glm::length(c - (p + glm::vec3(0, 1, 0))) / r, 0.0f, 1.0f);
        health->ApplyDamage(static_cast<int>(std::trunc((1.0f - share) * d)) / 2);
    }

    // Everything else close by.
    for (Collider* col : Physics::OverlapSphere(c, reach)) {
        if (!col) {
            continue;
        }
        GameObject& o = col->gameObject();
        // No ray is cast for these, so cover doesn't protect them. One that also has a rigid body
        // goes on to the fall-off damage below.
        if (o.name == "DamageReceiver") {
            SendDamage(*col, MessageArg(10000));
        }
        Ref<Rigidbody> body = o.GetComponent<Rigidbody>();
        if (!body) {
            continue;
        }
        const glm::vec3 to = body->position() - c;
        RaycastHit hit;
        if (glm::length(to) <= 0.0f || !Physics::Raycast(c, glm::normalize(to), &hit, reach) ||
            !hit.rigidbody || !hit.collider) {
            continue;
        }
        const double share = std::clamp(
            static_cast<double>(glm::length(c - hit.gameObject->transform.position())) / r, 0.0, 1.0);
        // Damage and push go to what the ray struck, which may be an object standing in front of
        // the body found. Unlike the player's, this damage isn't halved or cut to a whole number.
        SendDamage(*hit.collider, MessageArg((1.0 - share) * static_cast<double>(d)));
        if (Rigidbody* struck = hit.rigidbody.Get()) {
            struck->AddExplosionForce(explosionPower, c, r, 0.0f, ForceMode::Force);
        }
    }
    // The soldiers hear it twice as far as a shot.
    AgentsSystem::ReportNoise(world(), c, 2.0f);
    world().Destroy(gameObject(), explosionTimeout);
}

void ExplosionAdvancedNew::Reflect(TypeBuilder<ExplosionAdvancedNew>& t) {
    t.Field("explosionRadius", &ExplosionAdvancedNew::explosionRadius);
    t.Field("explosionPower", &ExplosionAdvancedNew::explosionPower);
    t.Field("explosionDamage", &ExplosionAdvancedNew::explosionDamage);
    t.Field("explosionTimeout", &ExplosionAdvancedNew::explosionTimeout);
}

DZ_REGISTER_COMPONENT(ExplosionAdvancedNew)

} // namespace dz

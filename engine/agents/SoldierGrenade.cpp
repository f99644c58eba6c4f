/*
 * Runs a grenade from throw to blast. Throw arms it and enters it in the AgentsSystem's list,
 * OnUpdate burns the fuse, and Explode takes it off the list, hurts what the blast reaches, pushes
 * bodies, reports the noise and destroys the object. The armed and exploded flags gate these
 * steps, so a grenade goes off at most once.
 */
#include "engine/agents/SoldierGrenade.h"

#include "engine/agents/AgentsSystem.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsHits.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace dz {

void SoldierGrenade::Reflect(TypeBuilder<SoldierGrenade>& t) {
    DZ_FIELDS(t, fuseTime, blastRadius, damage, damageMessage, blastForce, noiseLoudness, explosionEffect,
              armed, exploded, landed, landedPoint, fuseLeft, victims);
    t.NamesMessage("damageMessage");
    t.Operation("Throw", &SoldierGrenade::Throw);
    t.Operation("Explode", &SoldierGrenade::Explode);
}
DZ_REGISTER_COMPONENT(SoldierGrenade)

void SoldierGrenade::OnCreate() {
    system = &AgentsSystem::Attach(world());
    message = damageMessage.empty() ? MessageId{} : InternMessage(damageMessage);
    // A grenade already armed in its data joins the list here and burns the fuseLeft it was given,
    // because only Throw copies fuseTime.
    if (armed)
        system->AddGrenade(*this);
}

void SoldierGrenade::OnDestroy() {
    // Also covers a grenade destroyed before it went off. The system pointer is needed for both
    // calls, so it is cleared last.
    system->RemoveGrenade(*this);
    system->Release();
    system = nullptr;
}

void SoldierGrenade::Throw(const glm::vec3& velocity) {
    // Throwing an armed grenade again changes its velocity but does not restart the fuse.
    if (exploded)
        return;
    if (!armed) {
        armed = true;
        fuseLeft = fuseTime;
        system->AddGrenade(*this);
    }
    if (Ref<Rigidbody> body = GetComponent<Rigidbody>()) {
        body->SetKinematic(false);
        body->SetVelocity(velocity);
    }
}

void SoldierGrenade::OnCollisionEnter(const Collision&) {
    // Only the first contact after arming counts; later bounces leave landedPoint as it is.
    if (!landed && armed) {
        landed = true;
        landedPoint = transform().position();
    }
}

void SoldierGrenade::OnUpdate() {
    if (!armed || exploded)
        return;
    fuseLeft -= Time::DeltaTime();
    if (fuseLeft <= 0)
        Explode();
}

void SoldierGrenade::Explode() {
    if (exploded)
        return;
    // Set before any message goes out, so a receiver that calls Explode again returns at the check
    // above.
    exploded = true;
    armed = false;
    system->RemoveGrenade(*this);
    // Lifted a little so that the sheltering rays do not start in the ground the grenade lies on.
    const glm::vec3 centre = transform().position() + glm::vec3(0, 0.15f, 0);
    reached.clear();
    victims = 0;
    GameObject& self = gameObject().root();
    std::vector<Collider*> near =
        Physics::OverlapSphere(centre, blastRadius, kAllLayers, TriggerQuery::Ignore);
    std::vector<Rigidbody*> pushed;
    for (Collider* c : near) {
        GameObject& root = c->gameObject().root();
        if (&root == &self || std::find(reached.begin(), reached.end(), &root) != reached.end())
            continue;
        // Distance is taken to the collider's origin, not its nearest surface, so an overlapping
        // collider can still be skipped. A skipped collider does not mark its root, and another
        // part of the same hierarchy may yet be reached.
        const glm::vec3 point = c->transform().position();
        const float distance = glm::length(point - centre);
        if (distance > blastRadius)
            continue;
        // Sheltered unless the ray from the centre reaches this hierarchy first.
        RaycastHit hit;
        const glm::vec3 d = point - centre;
        // At the very centre there is no direction to cast along, and d / distance would divide by
        // zero.
        bool reaches = distance < 1e-3f;
        if (!reaches) {
            const bool blocked = Physics::Raycast(centre, d / distance, &hit, distance, kDefaultRaycastLayers,
                                                  TriggerQuery::Ignore);
            reaches = !blocked || (hit.gameObject && &hit.gameObject->root() == &root);
        }
        if (!reaches)
            continue;
        // The first collider reached sets the damage for its whole hierarchy, even if a later one
        // is closer. With the defaults, 3.5 m away gives 160 * (1 - 3.5 / 7) = 80.
        reached.push_back(&root);
        ++victims;
        if (message)
            SendMessage(c->gameObject(), message, MessageArg(damage * (1.0f - distance / blastRadius)),
                        Delivery::Upward, Receiver::Optional);
    }
    // Push what the blast reached, ragdolls of the soldiers it just killed among them.
    for (GameObject* root : reached)
        root->GetComponentsInChildren<Rigidbody>(pushed);
    // This must follow the damage loop, since a death there can turn kinematic parts into moving
    // ones. Bodies still kinematic are left alone.
    for (Rigidbody* b : pushed)
        if (!b->isKinematic)
            b->AddExplosionForce(blastForce, centre, blastRadius, 1.0f, ForceMode::Impulse);
    if (explosionEffect)
        world().Instantiate(explosionEffect.Get(), centre, glm::quat(1, 0, 0, 0));
    AgentsSystem::ReportNoise(world(), centre, noiseLoudness);
    world().Destroy(gameObject());
}

} // namespace dz

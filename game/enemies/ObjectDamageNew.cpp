/*
 * Turns damage into the end of a prop. ApplyDamage lowers the hit points through TakeHit, and the
 * hit that kills starts Detonate, a routine that pays the points, spawns the replacement with the
 * prop's motion, waits and removes the prop. Detonate is also an operation of its own and doesn't
 * look at the hit points.
 */
#include "game/enemies/ObjectDamageNew.h"

#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/Messages.h"
#include "game/enemies/ManagerScore.h"

namespace dz {

namespace {
constexpr double kRemoveAfter = 0.3; // s the prop stays after its replacement appears
}

void ObjectDamageNew::Reflect(TypeBuilder<ObjectDamageNew>& t) {
    DZ_FIELDS(t, hitPoints, scoreManager, deadReplacement, pointsToAdd);
    t.Message(msg::ApplyDamage, &ObjectDamageNew::ApplyDamage);
    t.Operation("Detonate", &ObjectDamageNew::Detonate);
}
DZ_REGISTER_COMPONENT(ObjectDamageNew)

void ObjectDamageNew::OnStart() {
    scoreManager = ManagerScore::FindByTag(world());
}

void ObjectDamageNew::ApplyDamage(float damage) {
    // TakeHit reports the killing hit once: later hits find hitPoints at or below 0, so damage
    // during the 0.3 s wait can't pay the points again.
    if (TakeHit(hitPoints, damage, scoreManager.Get()))
        StartRoutine(Detonate());
}

Routine ObjectDamageNew::Detonate() {
    if (scoreManager)
        scoreManager->addScore(pointsToAdd);
    if (const Template* broken = deadReplacement.Get(); broken && broken->IsValid()) {
        GameObject* clone = world().Instantiate(broken, transform().position(), transform().rotation());
        Ref<Rigidbody> own = GetComponent<Rigidbody>();
        if (clone && own)
            if (Ref<Rigidbody> body = clone->GetComponent<Rigidbody>()) {
                body->SetVelocity(own->velocity());
                body->SetAngularVelocity(own->angularVelocity());
            }
    }
    co_await WaitSeconds{kRemoveAfter};
    world().Destroy(gameObject());
}

} // namespace dz

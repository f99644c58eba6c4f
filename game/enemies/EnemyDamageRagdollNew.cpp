/*
 * Runs the cycle of a target that is hit, pays points, lies down and stands up again. Plain hits
 * enter through ApplyDamage and part hits through BodyPartsDamageNew into Headshot; both lower the
 * same hitPoints and start GetUP once these run out. The headshot flag links the two paths:
 * Headshot sets it, ApplyDamage refuses hits while it is set, and GetUP clears it.
 */
#include "game/enemies/EnemyDamageRagdollNew.h"

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "game/Messages.h"
#include "game/enemies/ManagerScore.h"

namespace dz {

namespace {
constexpr double kPlainHitPayDelay = 0.5; // s from a plain hit to its points
constexpr double kDownTime = 5.0;         // s a target lies before standing up
constexpr float kStandUpHitPoints = 10.0f;

Animation* TargetAnimation(GameObject& target) {
    if (Ref<Animation> a = target.GetComponent<Animation>())
        return a.Get();
    return target.GetComponentInChildren<Animation>(true).Get();
}
} // namespace

void EnemyDamageRagdollNew::Reflect(TypeBuilder<EnemyDamageRagdollNew>& t) {
    DZ_FIELDS(t, hitPoints, pointsToAdd, headShotPoints, scoreManager, headshot, dieSound);
    t.Message(msg::ApplyDamage, &EnemyDamageRagdollNew::ApplyDamage);
    t.Operation("Headshot", &EnemyDamageRagdollNew::Headshot);
    t.Operation("GetUP", &EnemyDamageRagdollNew::GetUP);
}
DZ_REGISTER_COMPONENT(EnemyDamageRagdollNew)

void BodyPartsDamageNew::Reflect(TypeBuilder<BodyPartsDamageNew>& t) {
    DZ_FIELDS(t, healthScript, multiplier);
    t.Message(msg::ApplyDamage, &BodyPartsDamageNew::ApplyDamage);
}
DZ_REGISTER_COMPONENT(BodyPartsDamageNew)

void EnemyDamageRagdollNew::OnStart() {
    scoreManager = ManagerScore::FindByTag(world());
}

void EnemyDamageRagdollNew::StopAnimation() {
    if (Animation* a = TargetAnimation(gameObject()))
        a->SetEnabled(false);
}

Routine EnemyDamageRagdollNew::ApplyDamage(float damage) {
    if (hitPoints <= 0.0f || headshot)
        co_return;
    if (scoreManager)
        scoreManager->DrawCrosshair();
    hitPoints -= damage;
    StopAnimation();
    if (dieSound)
        PlayClipAtPoint(world(), dieSound, transform().position(), 1.0f);
    // The damage is already taken here; only the points wait. hitPoints is read again afterwards,
    // so hits landing meanwhile count in the test below.
    co_await WaitSeconds{kPlainHitPayDelay};
    if (scoreManager)
        scoreManager->addScore(pointsToAdd);
    if (hitPoints <= 0.0f)
        StartRoutine(GetUP());
}

void EnemyDamageRagdollNew::Headshot(float headDamage) {
    // Only the hit points are tested, not the headshot mark, so further part hits on a standing
    // target still hurt and pay.
    if (hitPoints <= 0.0f)
        return;
    if (scoreManager)
        scoreManager->DrawCrosshair();
    headshot = true;
    hitPoints -= headDamage;
    StopAnimation();
    if (scoreManager)
        scoreManager->addScore(headShotPoints);
    if (hitPoints <= 0.0f)
        StartRoutine(GetUP());
}

Routine EnemyDamageRagdollNew::GetUP() {
    if (!(hitPoints < 0.0f))
        co_return;
    co_await WaitSeconds{kDownTime};
    // Up to this line hitPoints is below 0, which turns away new hits of both kinds while the
    // target lies.
    hitPoints = kStandUpHitPoints;
    if (Animation* a = TargetAnimation(gameObject()))
        a->SetEnabled(true);
    headshot = false;
}

void BodyPartsDamageNew::ApplyDamage(float damage) {
    // With the default multiplier of 2, a hit of 15 arrives as 30.
    if (healthScript)
        healthScript->Headshot(multiplier * damage);
}

} // namespace dz

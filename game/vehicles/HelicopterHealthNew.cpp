/*
 * Brings the helicopter from its first damage to a single destruction. Damage comes in through the
 * ApplyDamage message or from RotorHitNew's trigger, and once hit points are down to 200 OnUpdate
 * drains the rest; both ways end in Detonate. callFunction is the latch between them: when it is
 * set, the burning stops and a second Detonate returns at once.
 */
#include "game/vehicles/HelicopterHealthNew.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/EffectComponents.h"
#include "game/Messages.h"
#include "game/flow/LevelManager.h"
#include "game/vehicles/HelicopterControllerNew.h"
#include "game/vehicles/UseHelicopterScript.h"

namespace dz {

void HelicopterHealthNew::ApplyDamage(float damage) {
    if (hitPoints <= 0.0f) {
        return;
    }
    hitPoints -= damage;
    if (hitPoints <= 0.0f) {
        Detonate();
    }
}

void HelicopterHealthNew::OnUpdate() {
    // From exactly 200 hit points the drain of 20 per second below takes 200 / 20 = 10 seconds;
    // further damage shortens it.
    if (hitPoints > 200.0f || callFunction) {
        return;
    }
    if (GameObject* smoke = particle.Get()) {
        if (ParticleSystem* ps = smoke->GetComponent<ParticleSystem>().Get(); ps && !ps->isPlaying()) {
            ps->Play();
        }
        if (AudioSource* a = smoke->GetComponent<AudioSource>().Get(); a && !a->IsPlaying()) {
            a->SetEnabled(true);
            a->loop = true;
            a->Play();
        }
    }
    // Set again on every burning frame, and nothing in this class clears it.
    if (HelicopterControllerNew* c = controllScript.Get()) {
        c->damaged = true;
    }
    hitPoints -= 20.0f * Time::DeltaTime();
    if (hitPoints <= 0.0f) {
        Detonate();
    }
}

void HelicopterHealthNew::Detonate() {
    if (callFunction) {
        return;
    }
    // Latched before anything below runs, so a message or routine that leads back here cannot
    // destroy the helicopter twice.
    callFunction = true;
    if (UseHelicopterScript* use = vScript.Get(); use && use->inCar) {
        use->StartRoutine(use->Action(2));
    }
    if (GameObject* wreck = deadReplacement.Get()) {
        wreck->SetActive(true);
        // Detached before the parent is destroyed below, so that a wreck kept inside the
        // helicopter is not removed with it.
        wreck->SetParent(nullptr);
        Send(msg::Enable, *wreck);
    }
    if (GameObject* whole = gameObject().parent()) {
        world().Destroy(*whole);
    }
    Log::Info("helicopter destroyed: the mission is failed");
    if (LevelManager* level = LevelManager::m_instance.Get()) {
        level->PlayerFaildLevel();
    }
}

void HelicopterHealthNew::Reflect(TypeBuilder<HelicopterHealthNew>& t) {
    t.Field("maximumHitPoints", &HelicopterHealthNew::maximumHitPoints);
    t.Field("hitPoints", &HelicopterHealthNew::hitPoints);
    t.Field("deadReplacement", &HelicopterHealthNew::deadReplacement);
    t.Field("gotHitTimer", &HelicopterHealthNew::gotHitTimer);
    t.Field("explosion", &HelicopterHealthNew::explosion);
    t.Field("particle", &HelicopterHealthNew::particle);
    t.Field("controllScript", &HelicopterHealthNew::controllScript);
    t.Field("callFunction", &HelicopterHealthNew::callFunction);
    t.Field("vScript", &HelicopterHealthNew::vScript);
    t.Message(msg::ApplyDamage, &HelicopterHealthNew::ApplyDamage);
    t.Operation("Detonate", &HelicopterHealthNew::Detonate);
}

void RotorHitNew::OnTriggerEnter(Collider&) {
    if (const Template* tpl = hitTemplate.Get()) {
        world().Instantiate(tpl, transform().position(), transform().rotation());
    }
    // A strike at 150 leaves 50, and at 100 or less it takes nothing, so a strike alone cannot
    // bring the hit points to zero.
    if (HelicopterHealthNew* h = hhp.Get(); h && h->hitPoints > 100.0f) {
        h->ApplyDamage(100.0f);
    }
}

void RotorHitNew::Reflect(TypeBuilder<RotorHitNew>& t) {
    t.Field("hitTemplate", &RotorHitNew::hitTemplate);
    t.Field("hhp", &RotorHitNew::hhp);
}

DZ_REGISTER_COMPONENT(HelicopterHealthNew)
DZ_REGISTER_COMPONENT(RotorHitNew)

} // namespace dz

/*
 * Turns damage messages into a beast's death. Ordinary damage goes through TakeHit while a knife
 * hit kills at once, and both end in Replace, which swaps the object for its dead template.
 * OnStart finds the score and spawner refs that the death path uses, and either may stay empty.
 */
#include "game/enemies/BeastDamageNew.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "game/Messages.h"
#include "game/enemies/ManagerScore.h"
#include "game/enemies/PendingTypes.h"

namespace dz {

namespace {
constexpr int kKnifeKillPoints = 1000;
constexpr float kKnifeKillVolume = 0.7f;
constexpr int kSkullOneIn = 4; // a draw of 0..3; 1 drops the skull
} // namespace

void BeastDamageNew::Reflect(TypeBuilder<BeastDamageNew>& t) {
    DZ_FIELDS(t, hitPoints, deadReplacement, skull, pos, scoreManager, rewardPoints, spawner, quakeSound);
    t.Message(msg::ApplyDamage, &BeastDamageNew::ApplyDamage);
    t.Message(msg::ApplyKnifeDamage, &BeastDamageNew::ApplyKnifeDamage);
    t.Operation("Replace", &BeastDamageNew::Replace);
    t.Operation("PlayAudioClip", &BeastDamageNew::PlayAudioClip);
}
DZ_REGISTER_COMPONENT(BeastDamageNew)

void BeastDamageNew::OnStart() {
    // By name, not by tag: in wave levels this object also carries the spawner.
    GameObject* holder = world().FindByName("ScoreManager");
    scoreManager = holder ? holder->GetComponent<ManagerScore>() : Ref<ManagerScore>();
    spawner = holder ? Ref<Component>(pending::WaveSpawner(*holder)) : Ref<Component>();
}

AudioSource* BeastDamageNew::PlayAudioClip(AssetRef<AudioClipAsset> clip, const glm::vec3& position,
                                           float volume) {
    // The pitch follows the time scale: sounds slow down in slow motion.
    return PlayClipAtPoint(world(), clip, position, volume, Time::TimeScale());
}

void BeastDamageNew::ApplyDamage(float damage) {
    if (TakeHit(hitPoints, damage, scoreManager.Get()))
        Replace(0);
}

// The amount is ignored: one hit kills. The check on hitPoints keeps a second knife message from
// paying the points again.
void BeastDamageNew::ApplyKnifeDamage(float) {
    if (hitPoints <= 0.0f)
        return;
    hitPoints = 0.0f;
    if (!quakeSound.empty()) {
        // The upper bound is exclusive, so three clips give a pick of 0 to 2.
        const int pick = EngineRandom().Range(0, static_cast<int>(quakeSound.size()));
        PlayAudioClip(quakeSound[static_cast<size_t>(pick)], transform().position(), kKnifeKillVolume);
    }
    if (scoreManager)
        scoreManager->addScore(kKnifeKillPoints);
    // Passing 1 keeps Replace from adding rewardPoints on top of the 1000.
    Replace(1);
}

void BeastDamageNew::Replace(int temp) {
    if (temp == 0 && scoreManager)
        scoreManager->addScore(rewardPoints);
    const Template* wreck = deadReplacement.Get();
    // Without a usable template the beast stays in the world: no recount, no skull and no Destroy,
    // though the points are already paid.
    if (!wreck || !wreck->IsValid())
        return;
    if (Component* s = spawner.Get())
        Send(msg::RecountEnemiesInGame, s->gameObject());
    const int draw = EngineRandom().Range(0, kSkullOneIn);
    // pos, when set, decides where both the wreck and the skull appear.
    const Transform& at = pos ? pos->transform : transform();
    const glm::vec3 position = at.position();
    const glm::quat rotation = at.rotation();
    world().Instantiate(wreck, position, rotation);
    if (draw == 1)
        if (const Template* pickUp = skull.Get(); pickUp && pickUp->IsValid())
            world().Instantiate(pickUp, position, rotation);
    // Comes last because the steps above still read this object's transform and fields.
    world().Destroy(gameObject());
}

} // namespace dz

#pragma once
// A beast's health in the wave mode. Killed by damage it pays `rewardPoints`; a knife stab kills
// it at once whatever its health and pays 1000 instead. Either way it tells the wave spawner it is
// gone, leaves its rigid-body wreck (and, one time in four, a skull pick-up) at `pos` and is
// removed in the same call. Without a wreck it stays where it is, dead, and takes no more damage.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <vector>

namespace dz {

class AudioSource;
class ManagerScore;

class BeastDamageNew : public Component {
public:
    float hitPoints = 0.0f;             // health
    AssetRef<Template> deadReplacement; // the wreck; none = the beast is never removed
    AssetRef<Template> skull;           // dropped with the wreck one time in four
    Ref<GameObject> pos;                // place of the wreck and the skull (the beast's own without it)
private:
    Ref<ManagerScore> scoreManager; // on the object named "ScoreManager", found on first activation
public:
    int rewardPoints = 0; // paid for a kill by damage
private:
    // The wave spawner on the same object: the component there that receives RecountEnemiesInGame.
    // Empty while there is none, and the report is skipped.
    Ref<Component> spawner;

public:
    std::vector<AssetRef<AudioClipAsset>> quakeSound; // one picked at random for a knife kill

    void ApplyDamage(float damage);
    void ApplyKnifeDamage(float damage);
    // Removes the beast: temp 0 pays rewardPoints, any other value pays nothing.
    void Replace(int temp);
    AudioSource* PlayAudioClip(AssetRef<AudioClipAsset> clip, const glm::vec3& position, float volume);

    void OnStart() override;
    static void Reflect(TypeBuilder<BeastDamageNew>& t);
};

} // namespace dz

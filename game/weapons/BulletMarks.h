#pragma once
// An impact mark: cloned by an advanced bullet where it enters or leaves a surface, it picks its
// picture, its sound and its particles by the kind of surface struck, then removes itself after
// `destroyAfter` seconds. The mark template also carries an ImpactMark (engine/render), which
// keeps it from z-fighting with the surface and caps how many marks a level keeps.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/render/Model.h"
#include "game/weapons/Bullets.h"

#include <vector>

namespace dz {

class BulletMarksNew : public Component {
public:
    // TypeOfProjectile: where the bullet was.
    static constexpr int kEntry = 1;
    static constexpr int kMetalFull = 2; // the first metal sound at full volume
    static constexpr int kExit = 3;

    std::vector<AssetRef<TextureAsset>> concrete;
    std::vector<AssetRef<TextureAsset>> wood;
    std::vector<AssetRef<TextureAsset>> metal;
    std::vector<AssetRef<TextureAsset>> glass;
    AssetRef<TextureAsset> transparent; // invisible mark for bodies and the sentry gun
    std::vector<AssetRef<Template>> ConcreteParticles;
    std::vector<AssetRef<Template>> WoodParticles;
    std::vector<AssetRef<Template>> MetalParticles; // sparks for the sentry gun
    std::vector<AssetRef<Template>> GlassParticles;
    std::vector<AssetRef<Template>> BloodParticles;
    std::vector<AssetRef<AudioClipAsset>> hitWoodSound;
    std::vector<AssetRef<AudioClipAsset>> hitMetalSound;
    std::vector<AssetRef<AudioClipAsset>> hitConcreteSound;
    float hitVolume = 1.0f;     // wood, concrete and sentry-gun impact sounds
    float destroyAfter = 10.0f; // s the mark stays (glass: 3)

    void BulletHitObject(HitTypeBullet HitObject, int TypeOfProjectile);
    static void Reflect(TypeBuilder<BulletMarksNew>& t);

private:
    void Spawn(const std::vector<AssetRef<Template>>& list);
    void PlaySound(const std::vector<AssetRef<AudioClipAsset>>& list, float volume);
};

} // namespace dz

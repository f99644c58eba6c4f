/*
 * Turns one impact into what is seen and heard of it. BulletHitObject maps the surface kind to a
 * picture and, depending on the kind, to a sound and particles, then puts the picture on the
 * mark's renderer and times the object's removal. An empty list that a kind depends on ends the
 * call early, and the mark keeps its template's look.
 */
#include "game/weapons/BulletMarks.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "engine/render/RenderComponents.h"

namespace dz {

namespace {

// Needs a non-empty list, as there is no element to refer to otherwise: BulletHitObject tests its
// lists before they get here, PlaySound tests its own.
template <class T> const T& Pick(const std::vector<T>& list) {
    return list[static_cast<size_t>(EngineRandom().Range(0, static_cast<int>(list.size())))];
}

} // namespace

void BulletMarksNew::Spawn(const std::vector<AssetRef<Template>>& list) {
    // The drawn entry may itself be unset; then nothing is spawned.
    const AssetRef<Template>& effect = Pick(list);
    if (effect)
        world().Instantiate(effect.Get(), transform().position(), transform().rotation());
}

void BulletMarksNew::PlaySound(const std::vector<AssetRef<AudioClipAsset>>& list, float volume) {
    if (list.empty())
        return;
    const AssetRef<AudioClipAsset>& clip = Pick(list);
    if (Ref<AudioSource> source = GetComponent<AudioSource>(); source && clip)
        source->PlayOneShot(clip, volume);
}

void BulletMarksNew::BulletHitObject(HitTypeBullet HitObject, int TypeOfProjectile) {
    AssetRef<TextureAsset> picture;
    switch (HitObject) {
    case HitTypeBullet::BODY:
        if (BloodParticles.empty())
            return;
        picture = transparent;
        Spawn(BloodParticles);
        break;
    case HitTypeBullet::CONCRETE:
        if (concrete.empty())
            return;
        picture = Pick(concrete);
        // Only the entry is heard, so a bullet passing through concrete leaves two marks but makes
        // one sound.
        if (TypeOfProjectile == kEntry)
            PlaySound(hitConcreteSound, hitVolume);
        break;
    case HitTypeBullet::WOOD:
        if (wood.empty())
            return;
        picture = Pick(wood);
        if (TypeOfProjectile == kEntry)
            PlaySound(hitWoodSound, hitVolume);
        // Splinters are what a wood mark is for: without them it keeps its template's look.
        if (WoodParticles.empty())
            return;
        Spawn(WoodParticles);
        break;
    case HitTypeBullet::METAL:
        if (metal.empty())
            return;
        picture = Pick(metal);
        if (TypeOfProjectile == kEntry) {
            PlaySound(hitMetalSound, 1.0f);
        } else if (TypeOfProjectile == kMetalFull && !hitMetalSound.empty()) {
            if (Ref<AudioSource> source = GetComponent<AudioSource>(); source && hitMetalSound.front())
                source->PlayOneShot(hitMetalSound.front(), 1.0f);
        }
        break;
    case HitTypeBullet::GLASS:
        if (glass.empty())
            return;
        picture = Pick(glass);
        // Overwrites the field, so the timer below runs 3 s whatever the template had set.
        destroyAfter = 3.0f;
        break;
    case HitTypeBullet::SENTRYGUN:
        if (MetalParticles.empty())
            return;
        picture = transparent;
        // Needs no entry test for BulletNew's shots: ExitHitType reports a sentry gun as concrete,
        // so this kind reaches here on entry only.
        PlaySound(hitMetalSound, hitVolume);
        Spawn(MetalParticles);
        break;
    }
    if (Ref<MeshRenderer> r = GetComponent<MeshRenderer>())
        r->texture = picture;
    world().Destroy(gameObject(), destroyAfter);
}

void BulletMarksNew::Reflect(TypeBuilder<BulletMarksNew>& t) {
    DZ_FIELDS(t, concrete, wood, metal, glass, transparent, ConcreteParticles, WoodParticles, MetalParticles,
              GlassParticles, BloodParticles, hitWoodSound, hitMetalSound, hitConcreteSound, hitVolume,
              destroyAfter);
}

DZ_REGISTER_COMPONENT(BulletMarksNew)

} // namespace dz

#include "game/weapons/WeaponScriptAnimations.h"

#include "engine/audio/AudioSource.h"
#include "game/weapons/ScriptWeapon.h"

namespace dz {

Routine WeaponScriptAnimations::ReloadStop() {
    // The pump closes the tube a moment after the last shell.
    co_await WaitSeconds{0.3};
    PlayOnSecond(SGpump);
}

void WeaponScriptAnimations::PlayOnce(AssetRef<AudioClipAsset> clip, float volume) {
    if (!clip)
        return;
    if (Ref<AudioSource> source = GetComponent<AudioSource>())
        source->PlayOneShot(clip, volume);
}

void WeaponScriptAnimations::PlayOnSecond(AssetRef<AudioClipAsset> clip) {
    if (!clip)
        return;
    Ref<AudioSource> source = soundGO ? soundGO->GetComponent<AudioSource>() : GetComponent<AudioSource>();
    if (!source)
        return;
    source->clip = clip;
    source->Play();
}

void WeaponScriptAnimations::StopSecond() {
    if (soundGO)
        if (Ref<AudioSource> source = soundGO->GetComponent<AudioSource>())
            source->Stop();
}

void WeaponScriptAnimations::Reflect(TypeBuilder<WeaponScriptAnimations>& t) {
    DZ_FIELDS(t, drawAnim, drawReturnAnim, fireAnim, reloadAnim, fireEmptyAnim, idleAnim, drawAnimSpeed,
              drawReturnSpeed, reloadAnimSpeed, fireSound, soundGO, drawSound, reloadSound, outOfAmmo,
              startReload, insertBullet, endReload, SGinsert, SGpump, weaponScript, idleLoadedAnim,
              audioShellEject);
}

DZ_REGISTER_COMPONENT(WeaponScriptAnimations)

} // namespace dz

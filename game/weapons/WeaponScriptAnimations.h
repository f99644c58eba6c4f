#pragma once
// What a weapon sounds like when its fire control asks: shots, the empty click, draws and
// put-aways, magazine and shell reloads, ejected shells. The fire control calls these at the
// moments it decides; the view-model clips named here are played by the weapon's own clip player
// once the view animations come (until then a weapon without one simply has no clip).

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Component.h"

#include <string>

namespace dz {

class ScriptWeapon;

class WeaponScriptAnimations : public Component {
public:
    std::string drawAnim;
    std::string drawReturnAnim;
    std::string fireAnim;
    std::string reloadAnim;
    std::string fireEmptyAnim;
    std::string idleAnim;
    float drawAnimSpeed = 1.0f;
    float drawReturnSpeed = 2.0f;
    float reloadAnimSpeed = 1.0f;
    AssetRef<AudioClipAsset> fireSound;
    Ref<GameObject> soundGO; // second audio source, for reload sounds
    AssetRef<AudioClipAsset> drawSound;
    AssetRef<AudioClipAsset> reloadSound;
    AssetRef<AudioClipAsset> outOfAmmo;
    std::string startReload = "StartReload";
    std::string insertBullet = "Insert";
    std::string endReload = "AfterReload";
    AssetRef<AudioClipAsset> SGinsert;
    AssetRef<AudioClipAsset> SGpump;
    Ref<ScriptWeapon> weaponScript;
    std::string idleLoadedAnim;
    AssetRef<AudioClipAsset> audioShellEject;

    void PlayFireAnimAuto() { PlayShot(); }
    void PlayFireAnimSemi() { PlayShot(); }
    void PlayOutOfAmmo() { PlayOnce(outOfAmmo, 1.0f); }
    void PlayAudioEject() { PlayOnce(audioShellEject, 0.5f); }
    void DrawWeapon() { PlayOnce(drawSound, 1.0f); }
    void PutDownWeapon() { PlayOnce(drawSound, 1.0f); }
    void QuickPutDownWeapon() {}
    void ReloadWeapon() { PlayOnSecond(reloadSound); }
    void ReloadStart() {}
    void InsertBullet() { PlayOnSecond(SGinsert); }
    Routine ReloadStop();
    void ReturnReloading() { StopSecond(); }
    void ResetReloading() { StopSecond(); }

    static void Reflect(TypeBuilder<WeaponScriptAnimations>& t);

private:
    void PlayShot() { PlayOnce(fireSound, 1.0f); }
    void PlayOnce(AssetRef<AudioClipAsset> clip, float volume);
    void PlayOnSecond(AssetRef<AudioClipAsset> clip);
    void StopSecond();
};

} // namespace dz

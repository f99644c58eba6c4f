#pragma once
// A weapon's view-model clips and sounds, played when its fire control asks: the draw and the
// put-aways, shots, the empty click, magazine and shell reloads, ejected shells; and the idle clip
// kept going whenever nothing else plays. Clips play on the clip player of the weapon's own
// object, sounds on its own audio source (the reload's on `soundGO`). An empty clip name means the
// weapon has no such clip, and the operation that would play it does nothing (the shotgun's three
// shell clips excepted, which always go by their names).

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <string>

namespace dz {

class Animation;
class AudioSource;
class ScriptWeapon;

class WeaponScriptAnimations : public Component {
public:
    // The shotgun's closing clip plays on this layer, over the idle clip.
    static constexpr int kShotgunCloseLayer = 5;

    std::string drawAnim;
    std::string drawReturnAnim; // the put-away
    std::string fireAnim;
    std::string reloadAnim;
    std::string fireEmptyAnim;
    std::string idleAnim;
    float drawAnimSpeed = 1.0f;
    float drawReturnSpeed = 2.0f; // a quick put-away plays at twice this
    float reloadAnimSpeed = 1.0f;
    AssetRef<AudioClipAsset> fireSound;
    Ref<GameObject> soundGO; // carries the second audio source, for reload sounds
    AssetRef<AudioClipAsset> drawSound;
    AssetRef<AudioClipAsset> reloadSound;
    AssetRef<AudioClipAsset> outOfAmmo;
    std::string startReload = "StartReload";
    std::string insertBullet = "Insert";
    std::string endReload = "AfterReload";
    AssetRef<AudioClipAsset> SGinsert;
    AssetRef<AudioClipAsset> SGpump;
    Ref<ScriptWeapon> weaponScript;
    std::string idleLoadedAnim; // a launcher's idle when its reserve is empty
    AssetRef<AudioClipAsset> audioShellEject;

    void OnStart() override;
    void OnUpdate() override;

    void PlayFireAnimAuto();
    void PlayFireAnimSemi();
    void PlayOutOfAmmo();
    void PlayAudioEject();
    void DrawWeapon();
    void PutDownWeapon();
    void QuickPutDownWeapon();
    void ReloadWeapon();
    void ReloadStart();
    void InsertBullet();
    Routine ReloadStop();
    void ReturnReloading();
    void ResetReloading();
    void PlayAudioClip(AssetRef<AudioClipAsset> clip, glm::vec3 position, float volume);

    static void Reflect(TypeBuilder<WeaponScriptAnimations>& t);

private:
    Animation* Clips();
    AudioSource* Own();
    AudioSource* Second();
    void SetSpeed(const std::string& clip, float speed);
    void StopSources();
    bool IsLauncher() const;
    bool IsShotgun() const;

    Ref<Animation> animation; // the clip player of this object, found when first needed
};

} // namespace dz

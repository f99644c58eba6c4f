/*
 * Plays the clips and sounds that go with a weapon's actions, while the firing rules stay in
 * ScriptWeapon. Requests come in through the play and reload methods; weaponScript is read back
 * only for the fire mode, the ammunition counts and the reload flag. Whenever no clip is running,
 * OnUpdate brings back an idle. Shots and short effects use this object's audio source and the
 * magazine reload uses the one on soundGO, so the two don't replace each other's clip. In most
 * actions an empty clip name turns off the sound along with the animation.
 */
#include "game/weapons/WeaponScriptAnimations.h"

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/weapons/ScriptWeapon.h"

namespace dz {

Animation* WeaponScriptAnimations::Clips() {
    // The fire control may draw the weapon before this component's first activation.
    if (!animation)
        animation = GetComponent<Animation>();
    return animation.Get();
}

AudioSource* WeaponScriptAnimations::Own() {
    return GetComponent<AudioSource>().Get();
}

AudioSource* WeaponScriptAnimations::Second() {
    return soundGO ? soundGO->GetComponent<AudioSource>().Get() : nullptr;
}

// Without a weaponScript both this and IsShotgun are false, so the weapon is animated as an
// ordinary gun.
bool WeaponScriptAnimations::IsLauncher() const {
    return weaponScript && weaponScript->typeOfFireMode == FireModeGun::Launcher;
}

bool WeaponScriptAnimations::IsShotgun() const {
    return weaponScript && weaponScript->typeOfFireMode == FireModeGun::Shotgun;
}

// Does nothing when the Animation or the clip is missing, so callers needn't test first.
void WeaponScriptAnimations::SetSpeed(const std::string& clip, float speed) {
    if (Animation* a = Clips())
        if (ClipState* s = a->State(clip))
            s->speed = speed;
}

void WeaponScriptAnimations::StopSources() {
    if (AudioSource* s = Second())
        s->Stop();
    if (AudioSource* s = Own())
        s->Stop();
}

void WeaponScriptAnimations::OnStart() {
    Animation* a = Clips();
    if (!a)
        return;
    // The idles must loop: OnUpdate starts one only when nothing plays, and a looping idle then
    // keeps it from starting another each frame.
    for (const std::string* name : {&idleAnim, &idleLoadedAnim})
        if (!name->empty())
            if (ClipState* s = a->State(*name))
                s->wrapMode = WrapMode::Loop;
    // The closing clip gets a layer of its own, apart from the idle that ReturnReloading starts.
    if (IsShotgun())
        if (ClipState* s = a->State(endReload))
            s->layer = kShotgunCloseLayer;
}

void WeaponScriptAnimations::OnUpdate() {
    Animation* a = Clips();
    if (idleAnim.empty() || !a || a->IsPlaying())
        return;
    if (IsLauncher()) {
        // A launcher's idle depends on its reserve: idleAnim while numberOfClips isn't 0,
        // idleLoadedAnim once it is.
        a->CrossFadeQueued(weaponScript->numberOfClips != 0 ? idleAnim : idleLoadedAnim, 0.3f,
                           QueueMode::PlayNow);
    } else if (!weaponScript || !weaponScript->reloading) {
        // Held back during a reload, so that a gap between two reload clips isn't filled with the
        // idle.
        a->CrossFadeQueued(idleAnim, 0.8f, QueueMode::PlayNow);
    }
}

void WeaponScriptAnimations::PlayFireAnimAuto() {
    Animation* a = Clips();
    if (fireAnim.empty() || !a)
        return;
    // Rewound first, so a shot fired while the last one's clip still runs shows from its
    // beginning.
    a->Rewind(fireAnim);
    a->Play(fireAnim);
    // Every shot on its own sound object, so a burst layers its reports.
    PlayAudioClip(fireSound, transform().position(), 1.0f);
}

void WeaponScriptAnimations::PlayFireAnimSemi() {
    Animation* a = Clips();
    if (fireAnim.empty() || !a)
        return;
    a->CrossFadeQueued(fireAnim, 0.1f, QueueMode::PlayNow);
    // One source: a new shot cuts the last one's tail.
    if (AudioSource* s = Own(); s && fireSound) {
        s->clip = fireSound;
        s->volume = 1.0f;
        s->Play();
    }
}

void WeaponScriptAnimations::PlayOutOfAmmo() {
    Animation* a = Clips();
    // The click waits for the fire clip to end, so it doesn't cut off the last shot's animation.
    // Without an Animation the sound still plays.
    if (fireEmptyAnim.empty() || (a && a->IsPlaying(fireAnim)))
        return;
    PlayAudioClip(outOfAmmo, transform().position(), 1.0f);
    if (a) {
        a->Rewind(fireEmptyAnim);
        a->Play(fireEmptyAnim);
    }
}

void WeaponScriptAnimations::PlayAudioEject() {
    if (AudioSource* s = Own(); s && audioShellEject)
        s->PlayOneShot(audioShellEject, 1.0f);
}

void WeaponScriptAnimations::DrawWeapon() {
    if (drawAnim.empty())
        return;
    // Silences a reload sound that may still be running from before the draw.
    if (AudioSource* s = Second())
        s->Stop();
    if (AudioSource* s = Own(); s && drawSound)
        s->PlayOneShot(drawSound, 0.7f);
    if (Animation* a = Clips()) {
        // Stopped before it is played, so a repeated draw starts over.
        a->Stop(drawAnim);
        SetSpeed(drawAnim, drawAnimSpeed);
        a->Play(drawAnim);
    }
}

void WeaponScriptAnimations::PutDownWeapon() {
    if (drawReturnAnim.empty())
        return;
    if (AudioSource* s = Own(); s && drawSound)
        s->PlayOneShot(drawSound, 0.7f);
    // Set on each call because QuickPutDownWeapon leaves the same clip at double speed.
    SetSpeed(drawReturnAnim, drawReturnSpeed);
    if (Animation* a = Clips())
        a->Play(drawReturnAnim);
}

void WeaponScriptAnimations::QuickPutDownWeapon() {
    if (drawReturnAnim.empty())
        return;
    // Twice the normal speed and no sound; the fade lets it take over from whatever clip is
    // running.
    SetSpeed(drawReturnAnim, 2.0f * drawReturnSpeed);
    if (Animation* a = Clips())
        a->CrossFade(drawReturnAnim, 0.3f);
}

void WeaponScriptAnimations::ReloadWeapon() {
    if (reloadAnim.empty())
        return;
    if (AudioSource* s = Second(); s && reloadSound) {
        s->clip = reloadSound;
        s->volume = 1.0f;
        s->Play();
    }
    SetSpeed(reloadAnim, reloadAnimSpeed);
    if (Animation* a = Clips())
        a->Play(reloadAnim);
}

void WeaponScriptAnimations::ReloadStart() {
    if (Animation* a = Clips()) {
        // Set to the start because an interrupted reload may have left the clip partway through.
        a->SetTime(startReload, 0.0f);
        a->Play(startReload);
    }
}

void WeaponScriptAnimations::InsertBullet() {
    if (Animation* a = Clips()) {
        // Called for each shell, so the clip goes back to its start and is played at once, even if
        // the previous insertion hasn't finished.
        a->SetTime(insertBullet, 0.0f);
        a->CrossFadeQueued(insertBullet, kDefaultFadeLength, QueueMode::PlayNow);
    }
    if (AudioSource* s = Own(); s && SGinsert)
        s->PlayOneShot(SGinsert, 1.0f);
}

// Closes a shotgun reload. At double speed, the 0.2 s wait puts the pump sound 0.4 s into the
// clip's own time. It is a routine, so the sound depends on it being run past the wait.
Routine WeaponScriptAnimations::ReloadStop() {
    SetSpeed(endReload, 2.0f);
    if (Animation* a = Clips())
        a->Play(endReload);
    co_await WaitSeconds{0.2};
    if (AudioSource* s = Own(); s && SGpump)
        s->PlayOneShot(SGpump, 1.0f);
}

// Leaves the reload pose for an idle and stops both audio sources. With no idle clip it returns
// early and leaves the sounds running.
void WeaponScriptAnimations::ReturnReloading() {
    Animation* a = Clips();
    if (idleAnim.empty())
        return;
    if (IsLauncher()) {
        // Here a launcher goes by the loaded rounds, not the reserve that OnUpdate reads.
        if (weaponScript->bulletsLeft != 0) {
            if (a)
                a->CrossFadeQueued(idleAnim, 0.01f, QueueMode::PlayNow);
            if (AudioSource* s = Own())
                s->Stop();
            if (a)
                a->Play(idleAnim);
        } else if (a) {
            // CompleteOthers lets the running clips finish before this idle begins, unlike the
            // PlayNow used above.
            a->CrossFadeQueued(idleLoadedAnim, 0.5f, QueueMode::CompleteOthers);
        }
    } else if (IsShotgun()) {
        StopSources();
        if (a)
            a->Play(idleAnim);
        return;
    } else if (a) {
        a->CrossFade(idleAnim, 0.2f);
    }
    StopSources();
}

// A harder stop than ReturnReloading: no idle is started here. The shotgun clips are put back to
// their start for the next reload, and OnUpdate brings the idle back once `reloading` is clear.
void WeaponScriptAnimations::ResetReloading() {
    StopSources();
    if (Animation* a = Clips()) {
        a->Stop();
        a->SetTime(insertBullet, 0.0f);
        a->SetTime(startReload, 0.0f);
    }
}

void WeaponScriptAnimations::PlayAudioClip(AssetRef<AudioClipAsset> clip, glm::vec3 position, float volume) {
    if (clip)
        PlayClipAtPoint(world(), clip, position, volume, Time::TimeScale());
}

void WeaponScriptAnimations::Reflect(TypeBuilder<WeaponScriptAnimations>& t) {
    DZ_FIELDS(t, drawAnim, drawReturnAnim, fireAnim, reloadAnim, fireEmptyAnim, idleAnim, drawAnimSpeed,
              drawReturnSpeed, reloadAnimSpeed, fireSound, soundGO, drawSound, reloadSound, outOfAmmo,
              startReload, insertBullet, endReload, SGinsert, SGpump, weaponScript, idleLoadedAnim,
              audioShellEject);
    // The cached Animation is registered apart from the fields above because Clips finds it by
    // itself.
    t.InternalRef(&WeaponScriptAnimations::animation);
    // Operations are registered under these strings, so a renamed method should keep its string
    // for whatever calls it by name.
    t.Operation("PlayFireAnimAuto", &WeaponScriptAnimations::PlayFireAnimAuto);
    t.Operation("PlayFireAnimSemi", &WeaponScriptAnimations::PlayFireAnimSemi);
    t.Operation("PlayOutOfAmmo", &WeaponScriptAnimations::PlayOutOfAmmo);
    t.Operation("PlayAudioEject", &WeaponScriptAnimations::PlayAudioEject);
    t.Operation("DrawWeapon", &WeaponScriptAnimations::DrawWeapon);
    t.Operation("PutDownWeapon", &WeaponScriptAnimations::PutDownWeapon);
    t.Operation("QuickPutDownWeapon", &WeaponScriptAnimations::QuickPutDownWeapon);
    t.Operation("ReloadWeapon", &WeaponScriptAnimations::ReloadWeapon);
    t.Operation("ReloadStart", &WeaponScriptAnimations::ReloadStart);
    t.Operation("InsertBullet", &WeaponScriptAnimations::InsertBullet);
    t.Operation("ReloadStop", &WeaponScriptAnimations::ReloadStop);
    t.Operation("ReturnReloading", &WeaponScriptAnimations::ReturnReloading);
    t.Operation("ResetReloading", &WeaponScriptAnimations::ResetReloading);
    t.Operation("PlayAudioClip", &WeaponScriptAnimations::PlayAudioClip);
}

DZ_REGISTER_COMPONENT(WeaponScriptAnimations)

} // namespace dz

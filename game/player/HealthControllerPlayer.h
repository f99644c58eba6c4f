#pragma once
// The player's hit points and the physical feedback of being hurt. Sits on the player object
// beside PlayerController and the character mover. Damage arrives as the named message
// "ApplyDamage" (or a direct call), falls through PlayerFallDamage, soft landings through Grounded.
// The view and weapon pivots are kicked by short rotations that ease back every frame; `alpha`
// drives the HUD's red damage image. At zero hit points the player is replaced by a clone of
// `deadReplacement` that takes over his pose and velocity, and the player object is deactivated.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <vector>

namespace dz {

class AudioSource;

class HealthControllerPlayer : public Component {
public:
    float maximumHitPoints = 200.0f;    // cap of regeneration; the skills raise it by 10 per level
    float hitPoints = 0.0f;             // current hit points; the scene sets the start value (0 = dead)
    float regenerationSpeed = 0.0f;     // hit points regained per second while hurt
    int protectFromDamage = 0;          // armour: subtracted from every hit; a hit not above it does nothing
    AssetRef<Template> deadReplacement; // cloned in the player's place on death; none = no death
private:
    float time = 0.0f; // damage overlay timer, s: 2 after a hit, 4 after a hurting fall, runs down to 0
public:
    float alpha = 0.0f;           // overlay value = time - 0.5, read by the HUD
    Ref<GameObject> playsoundsGO; // carries an audio source: second channel for hit sounds
    AssetRef<AudioClipAsset> dieSound, legsHitGround, bodyHitGround, fallDamage, deadFallDamage;
    std::vector<AssetRef<AudioClipAsset>> hitSound; // one chosen at random per hit
    float returnSpeed = 2.0f;                       // rate of the kicked pivots' return to rest, per second
    Ref<GameObject> kickGO;                         // view kick pivot (camera side)
    Ref<GameObject> kickGO2;                        // weapon kick pivot
    float kbamount = 10.0f;                         // pitch of a fall kick, degrees
    float minOffset = -6.0f; // range of the random yaw of fall and landing kicks, degrees
    float maxoffset = 6.0f;
    float kbtime = 0.3f; // duration of a kick, s (<= 0 is read as one frame)
    // The object that shakes: always the view kick pivot. Only kickGO is brought back to rest, so
    // shaking anything else would leave the view tilted for good; first activation points this
    // at kickGO whatever the scene set, and the shake itself writes into kickGO.
    Ref<GameObject> kickGO3;
    // The footstep component whose "JumpLand" routine plays the landing steps; any component
    // that receives "JumpLand" fits, nothing plays without one.
    Ref<Component> footStepScript;

    // Damage from hits, explosions, kill zones and the console. Ignored while dead or when the
    // hit is not above the armour.
    void ApplyDamage(int damage);
    // Damage from a fall; the armour does not apply.
    void PlayerFallDamage(int damage);
    // A soft landing: 1 = on the feet, 2 = prone.
    void Grounded(int note);
    // View kicks of parkour climbs.
    void ClimbEffect(int effect);
    // Shakes the view; the caller runs it as one of its own routines.
    Routine Shake(float shakeTime);
    // The three kick routines share one shape: ease goTransform's local rotation from where it is
    // toward that rotation turned by kbDirection (Euler degrees) over `time` seconds.
    Routine FallCameraEffect(Ref<GameObject> goTransform, glm::vec3 kbDirection, float time);
    Routine FallWeaponEffect(Ref<GameObject> goTransform, glm::vec3 kbDirection, float time);
    Routine HitCameraEffect(Ref<GameObject> goTransform, glm::vec3 kbDirection, float time);
    void Die();
    // Gives dst and its same-named descendants src's poses, and each rigid body under dst the
    // velocity with gravity on.
    static void CopyTransformsRecurse(const Transform& src, Transform& dst, const glm::vec3& velocity);
    // Clones `replacement` in the character's pose, hands it the character's velocity (its rigid
    // body's, else its mover's) through CopyTransformsRecurse and switches the character off.
    static GameObject* ReplaceWithRagdoll(GameObject& character, const Template& replacement);
    AudioSource* PlayAudioClip(AssetRef<AudioClipAsset> clip, const glm::vec3& position, float volume);

    // The overlay timer (private to the game; the runner and tests read it through the field).
    float OverlayTime() const { return time; }

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<HealthControllerPlayer>& t);

private:
    Routine Kick(Ref<GameObject> goTransform, glm::vec3 kbDirection, float time);
    float RandomRange(float lo, float hi) const;
    GameObject* ShakeTarget() const;
};

} // namespace dz

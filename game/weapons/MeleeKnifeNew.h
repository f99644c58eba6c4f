#pragma once
// The quick knife on the main camera. The weapon in the hands lowers itself and sends
// `KnifeAttack`; the knife then shows its model, plays the hands' and the camera's stab clips and
// a slash, and for 0.3 s casts a ray every frame from the camera toward the blade's tip. What the
// ray strikes closer than `knifeAttackRange` is hurt by its tag (an enemy's collider once per
// stab, glass every frame), shows particles, may sound, and a struck body is pushed sideways.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <string>

namespace dz {

class Animation;
struct RaycastHit;

class MeleeKnifeNew : public Component {
public:
    // How long the ray is tested after a stab starts, seconds.
    static constexpr double kStabWindow = 0.3;
    // The ray's length; what lies past `knifeAttackRange` on it only stops the impact sound.
    static constexpr float kRayLength = 100.0f;
    // Glass takes this much, so any stab breaks it.
    static constexpr int kGlassDamage = 10000;

    float force = 500.0f;           // sideways push on a struck rigid body (continuous force)
    float knifeAttackRange = 3.0f;  // units; a hit at this distance or farther does nothing
    float damage = 300.0f;          // per struck collider and stab
    Ref<Animation> anim;            // the knife hands
    Ref<Animation> cameraKnAnim;    // the camera holder
    AssetRef<AudioClipAsset> slash; // the swing
    std::string knifeAnimation;     // the hands' stab clip, played at speed 3
    std::string cameraKnifeAnim;    // the camera holder's stab clip, played at speed 1
    float waitTime = 1.0f;          // s the knife stays shown after the window closes
    Ref<GameObject> knifeGO;        // the knife model: every renderer below it shows and hides together
    AssetRef<Template> defaultParticles;
    AssetRef<Template> bloodParticles;
    AssetRef<Template> woodParticles;
    AssetRef<Template> metalParticles;
    AssetRef<Template> concreteParticles;
    int layerMask = -1;  // layers the ray sees
    Ref<GameObject> go;  // the blade's tip: the ray points from the camera toward it
    bool attack = false; // the stab window is open
    AssetRef<AudioClipAsset> audioConcrete;
    AssetRef<AudioClipAsset> audioEnemy;
    AssetRef<AudioClipAsset> audioMetal;

private:
    int id = 0; // instance id of the last collider damaged in this stab (0: none yet)
    // Counts stabs, so the routine of an earlier stab neither closes a later stab's window nor
    // hides the knife in the middle of it.
    int stab = 0;
    // What RendererBool last did, so the window's frames need not walk the knife's renderers.
    bool knifeShown = true;

public:
    void OnStart() override;
    void OnUpdate() override;

    Routine KnifeAttack();
    void KnifeDamage(const RaycastHit& hit);
    void RendererBool(bool status);
    void PlayAudioClip(AssetRef<AudioClipAsset> clip, glm::vec3 position, float volume);

    static void Reflect(TypeBuilder<MeleeKnifeNew>& t);

private:
    void StrikeFrame();
    void Particles(const AssetRef<Template>& particles, const RaycastHit& hit, const glm::quat& rotation);
    // The knife's own source: starts the clip unless it is already playing.
    void OwnSound(const AssetRef<AudioClipAsset>& clip, float volume, bool loop);
    void StopOwnSound();
};

} // namespace dz

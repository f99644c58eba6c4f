/*
 * Runs a knife stab as a timed routine beside a per-frame ray test. KnifeAttack opens the window
 * by setting `attack`, and OnUpdate calls StrikeFrame for as long as that flag stands. StrikeFrame
 * shows the knife, casts the ray and picks damage, particles and sound by the struck object's tag.
 * The routine then closes the window, silences the knife's own source and hides the model after a
 * further wait. `id` carries the last damaged collider from frame to frame, and each stab resets
 * it.
 */
#include "game/weapons/MeleeKnifeNew.h"

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderComponents.h"
#include "game/Messages.h"
#include "game/enemies/Damage.h"

namespace dz {

void MeleeKnifeNew::OnStart() {
    RendererBool(false);
}

void MeleeKnifeNew::OnUpdate() {
    if (attack)
        StrikeFrame();
}

Routine MeleeKnifeNew::KnifeAttack() {
    // Each stab takes its own number and compares it after every wait. With `waitTime` 1, a stab
    // at 0 s would hide the knife at 1.3 s; a second stab at 0.5 s makes that check fail, and the
    // knife stays until 1.8 s.
    const int mine = ++stab;
    attack = true;
    id = 0;
    PlayAudioClip(slash, transform().position() + glm::vec3(0, 1, 0), 0.4f);
    if (anim && !knifeAnimation.empty()) {
        if (ClipState* s = anim->State(knifeAnimation))
            s->speed = 3.0f;
        anim->Play(knifeAnimation);
    }
    if (cameraKnAnim && !cameraKnifeAnim.empty()) {
        if (ClipState* s = cameraKnAnim->State(cameraKnifeAnim))
            s->speed = 1.0f;
        cameraKnAnim->Play(cameraKnifeAnim);
    }
    co_await WaitSeconds{kStabWindow};
    if (mine != stab)
        co_return; // a later stab owns the window and the knife now
    attack = false;
    StopOwnSound();
    co_await WaitSeconds{waitTime};
    if (mine == stab)
        RendererBool(false);
}

void MeleeKnifeNew::StrikeFrame() {
    if (!knifeShown)
        RendererBool(true);
    if (!go)
        return;
    const glm::vec3 from = transform().position();
    const glm::vec3 toward = go->transform.position() - from;
    const float length = glm::length(toward);
    // Dividing by a length near zero would give no usable direction. Written as a negation, the
    // test also turns away NaN.
    if (!(length > 1e-6f))
        return;
    RaycastHit hit;
    if (!Physics::Raycast(from, toward / length, &hit, kRayLength, static_cast<uint32_t>(layerMask)) ||
        !hit.collider)
        return;
    const glm::vec3 right = transform().right();
    // Turns the particles' up axis onto the camera's right, the same direction in which the struck
    // body is pushed.
    const glm::quat r = FromToRotation(glm::vec3(0, 1, 0), right);
    // A hit at exactly `knifeAttackRange` already counts as too far. Stopping the source here ends
    // the looped concrete sound once the ray leaves the wall.
    if (!(hit.distance < knifeAttackRange)) {
        StopOwnSound();
        return;
    }
    GameObject& struck = hit.collider->gameObject();
    const std::string& tag = struck.tag;
    if (tag == "Untagged") {
        Particles(defaultParticles, hit, r);
        OwnSound(audioConcrete, 0.3f, false);
    } else if (tag == "Enemy") {
        const int collider = static_cast<int>(hit.collider->InstanceId());
        // The window spans many frames, so without this test an enemy would be hurt in each of
        // them. The id is stored before the damage is sent.
        if (collider != id) {
            id = collider;
            SendKnifeDamage(*hit.collider, damage);
            Particles(bloodParticles, hit, r);
            PlayAudioClip(audioEnemy, from, 1.0f);
        }
    } else if (tag == "Wood") {
        KnifeDamage(hit);
        Particles(woodParticles, hit, r);
    } else if (tag == "Glass") {
        // Sent without the `id` test, so glass gets the message in every frame the ray is on it.
        SendDamage(*hit.collider, MessageArg(kGlassDamage));
    } else if (tag == "Metal") {
        KnifeDamage(hit);
        Particles(metalParticles, hit, r);
        OwnSound(audioMetal, 1.0f, false);
    } else if (tag == "Concrete") {
        Particles(concreteParticles, hit, r);
        // The loop runs until StopOwnSound, which comes when the window closes or a hit lies out
        // of range.
        OwnSound(audioConcrete, 0.3f, true);
    } else if (tag == "SentryGun") {
        KnifeDamage(hit);
        Particles(metalParticles, hit, r);
    }
    // The damage may have removed the struck body at once.
    if (hit.rigidbody)
        hit.rigidbody->AddForceAtPosition(right * force, hit.point);
}

void MeleeKnifeNew::KnifeDamage(const RaycastHit& hit) {
    if (!hit.collider)
        return;
    const int collider = static_cast<int>(hit.collider->InstanceId());
    if (collider == id)
        return;
    // Shares `id` with the enemy branch of StrikeFrame, so the ray resting on one collider damages
    // it once per stab.
    id = collider;
    SendDamage(*hit.collider, MessageArg(damage));
}

void MeleeKnifeNew::Particles(const AssetRef<Template>& particles, const RaycastHit& hit,
                              const glm::quat& rotation) {
    // The collider is tested again because damage sent just before may have removed it; the
    // particles become its child and need it.
    if (particles && hit.collider)
        world().Instantiate(particles.Get(), hit.point, rotation, &hit.collider->gameObject());
}

void MeleeKnifeNew::RendererBool(bool status) {
    // Recorded even without a model, so StrikeFrame does not ask again every frame.
    knifeShown = status;
    if (!knifeGO)
        return;
    knifeGO->ForEachInSubtree([status](GameObject& o) {
        for (Component* c : o.components())
            if (dynamic_cast<MeshRenderer*>(c) && c->enabled() != status)
                c->SetEnabled(status);
    });
}

void MeleeKnifeNew::PlayAudioClip(AssetRef<AudioClipAsset> clip, glm::vec3 position, float volume) {
    if (clip)
        PlayClipAtPoint(world(), clip, position, volume, Time::TimeScale());
}

void MeleeKnifeNew::OwnSound(const AssetRef<AudioClipAsset>& clip, float volume, bool loop) {
    Ref<AudioSource> source = GetComponent<AudioSource>();
    // A clip that is still playing blocks any other, so metal struck during the looped concrete
    // sound stays silent until the loop is stopped.
    if (!source || !clip || source->IsPlaying())
        return;
    source->clip = clip;
    source->volume = volume;
    source->loop = loop;
    source->Play();
}

void MeleeKnifeNew::StopOwnSound() {
    if (Ref<AudioSource> source = GetComponent<AudioSource>())
        source->Stop();
}

void MeleeKnifeNew::Reflect(TypeBuilder<MeleeKnifeNew>& t) {
    DZ_FIELDS(t, force, knifeAttackRange, damage, anim, cameraKnAnim, slash, knifeAnimation, cameraKnifeAnim,
              waitTime, knifeGO, defaultParticles, bloodParticles, woodParticles, metalParticles,
              concreteParticles, layerMask, go, attack, audioConcrete, audioEnemy, audioMetal, id);
    t.Message(msg::KnifeAttack, &MeleeKnifeNew::KnifeAttack);
    t.Operation("RendererBool", &MeleeKnifeNew::RendererBool);
    t.Operation("PlayAudioClip", &MeleeKnifeNew::PlayAudioClip);
}

DZ_REGISTER_COMPONENT(MeleeKnifeNew)

} // namespace dz

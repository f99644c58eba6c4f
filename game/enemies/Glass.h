#pragma once
// Breakable glass, two kinds.
//
// GlassScriptNew: a pane with hit points. At zero it breaks after 0.1 s: the intact pane goes and
// the shattered one (a child, inactive until then) appears; when a blast centre was given in
// `explPos`, its shards fly away from it, else they stay where they are. The shards go after
// `removeGlassAfter` seconds and the component switches itself off; the object stays.
//
// glassBreaker: a pane that counts hits: 10 off its 50 per collision or "ApplyDamage", and the hit
// that takes it below 0 (the sixth) breaks it into a clone of `brokenGlass`; the pane's object goes
// five seconds later, the clone with it.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <vector>

namespace dz {

class GlassScriptNew : public Component {
public:
    Ref<GameObject> normalGlass;               // the intact pane
    Ref<GameObject> statteredGlass;            // the shattered pane, inactive until the break
    bool shatter = false;                      // the break has started
    float removeGlassAfter = 0.0f;             // s the shards stay
    float hitPoints = 0.0f;                    // health
    AssetRef<AudioClipAsset> destructionSound; // played on the glass object's audio source
    glm::vec3 vel{0.0f}, previous{0.0f};       // carried
    glm::vec3 explPos{0.0f}; // a blast centre; not zero at the break throws the shards; cleared after

    void ApplyDamage(int damage);
    // The timed break; a derived pane may break its own way.
    virtual Routine ShatterGlass();
    // Breaks at once, without flying shards; the shards are never removed.
    void ShatterGlassHit();

    static void Reflect(TypeBuilder<GlassScriptNew>& t);

private:
    void PlayDestructionSound();
};

class glassBreaker : public Component {
public:
    AssetRef<Template> brokenGlass;                    // the broken pane
    std::vector<AssetRef<AudioClipAsset>> breakSounds; // one picked at random on the break
    bool Breakit = false;                              // set from outside: breaks on the next frame
    int health = 50;                                   // 10 off per hit; breaks below 0

    void ApplyDamage();
    void BreakerGlass();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;
    static void Reflect(TypeBuilder<glassBreaker>& t);

private:
    void Hit();
};

} // namespace dz

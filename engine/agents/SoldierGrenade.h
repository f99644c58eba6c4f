#pragma once
// A soldier's hand grenade: a template with a Rigidbody and a collider that the thrower clones
// and lobs. Its fuse starts at the throw; at the end it explodes: everything within
// `blastRadius` that a ray from the centre reaches (walls shelter) gets `damageMessage` with
// `damage` × (1 − distance / radius), once per hierarchy, sent upward from the collider reached;
// bodies are pushed away; the blast is reported as a noise. While armed, soldiers nearby flee it.

#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace dz {

class AgentsSystem;

class SoldierGrenade : public Component {
public:
    float fuseTime = 3.0f;                     // s from the throw
    float blastRadius = 7.0f;                  // m
    float damage = 160.0f;                     // at the centre
    std::string damageMessage = "ApplyDamage"; // sent upward from each collider reached
    float blastForce = 600.0f;                 // explosion force on the bodies within the radius
    float noiseLoudness = 2.0f;                // heard this many hearing radii away
    AssetRef<Template> explosionEffect;        // cloned at the blast (smoke, flash, sound); optional

    // State (read-only in data).
    bool armed = false;
    bool exploded = false;
    bool landed = false;
    glm::vec3 landedPoint{0.0f}; // where it first touched something
    float fuseLeft = 0.0f;
    int victims = 0; // hierarchies the blast reached

    static void Reflect(TypeBuilder<SoldierGrenade>& t);
    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void OnCollisionEnter(const Collision& c) override;

    // Lights the fuse and sends it off with `velocity`.
    void Throw(const glm::vec3& velocity);
    void Explode();

private:
    AgentsSystem* system = nullptr;
    MessageId message;
    std::vector<GameObject*> reached; // scratch: roots already hurt by this blast
};

} // namespace dz

#pragma once
// A soldier's bullet: a template the soldier clones at its muzzle for every shot. The shot is
// one ray cast (hitscan); what it strikes gets `damageMessage` with `damage` (float) sent upward
// from the struck collider, so the game decides which of its receivers a soldier's bullet
// reaches. A LineRenderer on the template draws the tracer for `tracerTime`.

#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <string>

namespace dz {

class SoldierBullet : public Component {
public:
    std::string damageMessage = "ApplyDamage"; // sent upward from the struck collider
    float damage = 10.0f;                      // per hit
    float range = 150.0f;                      // m
    float tracerTime = 0.06f;                  // s the tracer stays; the bullet object goes with it
    // Kept for the next shot instead of going with its tracer (a soldier's pool of bullets: a
    // clone per shot would rebuild the world's call lists at every shot).
    bool reuse = false;
    int layerMask = -261; // layers the ray sees (default: all but 2 "Ignore Raycast" and 8 "Weapon")

    // Results of the shot (read-only in data).
    bool hit = false;
    glm::vec3 hitPoint{0.0f};
    Ref<GameObject> struck;

    static void Reflect(TypeBuilder<SoldierBullet>& t);
    void OnCreate() override;
    void OnUpdate() override;

    // Fires the shot from `origin` along `direction` (normalised) at once.
    void Fire(const glm::vec3& origin, const glm::vec3& direction);

private:
    MessageId message;
    double tracerOff = -1;
};

} // namespace dz

#pragma once
// A soldier's health and its hit boxes.
//
// Hit boxes (SoldierHitBox) sit on the body parts' colliders and take the damage messages
// "ApplyDamage" and "Damage" (float) sent upward from a struck collider, scale them by the
// part's multiplier (head, chest, limbs) and pass them to the soldier's SoldierHealth. The
// health on the soldier's root takes the same messages for hits on the root itself (a
// vehicle's trigger, a blast ray that met the root), and ignores the copy of a message that
// already came up through one of its hit boxes, so no hit counts twice.
//
// When a hit leaves no health, the kill handler runs. The game installs its own
// (SoldierHealth::KillHandler()) to add its bookkeeping; the handler is called for every hit
// that finds the health at or below zero, and counts a death once by switching the health off.
// Without one, DefaultKill runs: ragdoll, the soldier's brain and clips off, health off.

#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <functional>
#include <string>
#include <vector>

namespace dz {

class Collider;
class Rigidbody;

class SoldierHealth : public Component {
public:
    float health = 100.0f;                        // hit points; at or below 0 the soldier dies
    std::vector<Ref<Rigidbody>> ragdollBodies;    // body parts, kinematic while alive
    std::vector<Ref<Collider>> collidersToEnable; // switched on by the ragdoll
    std::vector<Ref<Component>> switchOffOnDeath; // brain, clips, gun: switched off by the ragdoll
    // A separate ragdoll (kept switched off while alive) that replaces the live figure: at death it
    // takes the figure's pose bone by bone (same names), switches on and the figure switches off.
    // Its bodies join `ragdollBodies`. Both empty: the bodies in `ragdollBodies` are the figure's.
    Ref<GameObject> figure;
    Ref<GameObject> ragdoll;
    // Hit boxes made at creation: the collider objects at these paths below the soldier get a
    // SoldierHitBox with the multiplier at the same index (a missing path is reported).
    std::vector<std::string> hitBoxes;
    std::vector<float> hitBoxMultipliers;
    // Each of those hit boxes also gets a kinematic body (unless it has one), so blasts that hurt
    // what has a body reach it, and a soldier is no static cover for another. The body detects
    // no collisions: rays and overlaps find it, movers and other bodies pass through it.
    bool hitBoxBodies = true;
    float lastDamage = 0.0f; // the last hit taken, after its multiplier
    int hits = 0;            // hits taken
    bool dead = false;       // set by the first killing hit

    // The kill handler; empty = DefaultKill. (A function-local static: the game installs its
    // handler from a static initialiser of its own.)
    static std::function<void(SoldierHealth&)>& KillHandler();

    static void Reflect(TypeBuilder<SoldierHealth>& t);
    void OnCreate() override;

    // Message receivers on the root.
    void ApplyDamage(float amount);
    void Damage(float amount);
    // A hit that has already been scaled (from a hit box, a blast, game code).
    void TakeDamage(float amount);
    // Called by a hit box that is passing `message` on, so the root skips the same delivery.
    void SkipNext(MessageId message);

    // The body becomes a ragdoll carrying `velocity`: the separate ragdoll takes the figure's
    // place, bodies stop being kinematic, the listed colliders switch on, the root's mover off.
    void MakeRagdoll(const glm::vec3& velocity);
    // The living parts switch off: the brain, the clips and `switchOffOnDeath`.
    void SwitchOffLiving();
    // The package's own handling of a death: ragdoll with the soldier's velocity, living parts
    // and health off.
    static void DefaultKill(SoldierHealth& h);
    // The soldier's velocity (its character mover's) at this moment.
    glm::vec3 Velocity() const;

private:
    void FromMessage(MessageId message, float amount);
    MessageId skipMessage;
    int64_t skipFrame = -1;
    int skipCount = 0;
};

class SoldierHitBox : public Component {
public:
    float multiplier = 1.0f;   // head 4, chest 1, limbs about 0.6
    Ref<SoldierHealth> health; // found above at first use when empty

    static void Reflect(TypeBuilder<SoldierHitBox>& t);
    void ApplyDamage(float amount);
    void Damage(float amount);

private:
    void PassOn(MessageId message, float amount);
};

} // namespace dz

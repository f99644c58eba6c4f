/*
 * Assembles a small simulated world piece by piece and then steps it frame by frame. Constructing
 * an Arena prepares the two projectile templates and the ground; the builder methods then add
 * objects, and Run or RunUntil advances everything by a fixed time step. Soldiers share the
 * arena's templates by pointer, while damage messages reaching the target add up in its
 * ArenaTarget component, where a caller can read them between frames. A squad must be built before
 * the soldiers that are to be its children.
 */
#pragma once
// Builds soldier fights in code, for the agents' tests and benchmark: ground, walls, a target
// standing in for the player (a character mover tagged "Player" that counts the damage it
// takes), and soldiers with the package's whole body: a mover at the feet, brain, health, six
// kinematic hit-box parts, eye, muzzle and a bullet template.

#include "engine/agents/AgentsSystem.h"
#include "engine/agents/CoverPoint.h"
#include "engine/agents/SoldierAgent.h"
#include "engine/agents/SoldierBullet.h"
#include "engine/agents/SoldierGrenade.h"
#include "engine/agents/SoldierHealth.h"
#include "engine/agents/SoldierSquad.h"
#include "engine/core/Asset.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/nav/NavMeshSettings.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

#include <memory>
#include <string>
#include <vector>

namespace dz::agenttest {

// Counts what a soldier's bullets and grenades do to the target.
class ArenaTarget : public Component {
public:
    float taken = 0;
    int hits = 0;
    static void Reflect(TypeBuilder<ArenaTarget>& t) {
        t.Field("taken", &ArenaTarget::taken);
        t.Field("hits", &ArenaTarget::hits);
        // Both message names lead to the same method, so a hit counts alike whichever one the
        // sender uses.
        t.Message("ApplyDamage", &ArenaTarget::ApplyDamage);
        t.Message("ArenaHurt", &ArenaTarget::ApplyDamage);
    }
    // Each call counts as one hit whatever its amount, so a message with 0 damage still raises
    // hits. Nothing here resets the totals; to measure one phase of a fight, compare the values
    // before and after it.
    void ApplyDamage(float d) {
        taken += d;
        ++hits;
    }
};
// Being inline, the registrar can sit in a header that several source files include without a
// duplicate definition at link time.
inline ComponentRegistrar<ArenaTarget> arenaTargetRegistrar{"ArenaTarget"};

struct Arena {
    World world;
    // Soldiers keep the addresses of these two members, so the Arena must stay where it was built
    // for as long as they may fire or throw; a copied or moved Arena would leave them pointing at
    // the old one.
    Template bullet, grenade;
    GameObject* target = nullptr;
    std::vector<SoldierAgent*> soldiers;

    explicit Arena(float groundHalf = 60.0f, bool navigation = false) {
        GameObject& b = world.CreateTemplateObject("Bullet");
        b.AddComponent<SoldierBullet>();
        bullet.root = &b;
        GameObject& g = world.CreateTemplateObject("Grenade");
        auto* body = g.AddComponent<Rigidbody>();
        body->mass = 0.4f;
        body->angularDrag = 2.0f;
        body->isKinematic = true;
        auto* shape = g.AddComponent<BoxCollider>();
        shape->size = glm::vec3(0.12f, 0.12f, 0.16f);
        shape->friction = 1.0f;
        g.AddComponent<SoldierGrenade>();
        grenade.root = &g;
        // Centre -0.5 plus half height 0.5 puts the top face at y = 0, so feet positions with y =
        // 0 stand on the ground. The default groundHalf of 60 gives a slab 120 units on a side.
        Box("Ground", {0, -0.5f, 0}, {groundHalf, 0.5f, groundHalf});
        if (navigation)
            world.CreateObject("Navigation").AddComponent<NavMeshSettings>()->agentRadius = 0.4f;
    }

    // Takes half extents, which are doubled for the collider: half {60, 0.5, 60} becomes size
    // {120, 1, 120}. Yaw turns the box about the vertical axis through its centre.
    GameObject& Box(const std::string& name, const glm::vec3& centre, const glm::vec3& half, float yaw = 0,
                    const std::string& tag = "Untagged") {
        GameObject& o = world.CreateObject(name);
        o.tag = tag;
        o.transform.SetPosition(centre);
        o.transform.SetRotation(AngleAxis(yaw, {0, 1, 0}));
        o.AddComponent<BoxCollider>()->size = 2.0f * half;
        return o;
    }

    // The target: its transform at the capsule's centre; height 2 standing, 1.4 crouched, 1 prone.
    GameObject& Target(const glm::vec3& feet, float height = 2.0f) {
        // Height 1.4 with feet at y = 0 puts the transform at y = 0.7. A second call adds another
        // tagged object and repoints target at it, while the first stays in the world.
        GameObject& p = world.CreateObject("Target");
        p.tag = "Player";
        p.transform.SetPosition(feet + glm::vec3(0, 0.5f * height, 0));
        auto* m = p.AddComponent<CharacterMover>();
        m->height = height;
        m->radius = 0.4f;
        p.AddComponent<ArenaTarget>();
        target = &p;
        return p;
    }

    GameObject& Squad(const std::string& name, int maxShooters = 2) {
        GameObject& s = world.CreateObject(name);
        s.AddComponent<SoldierSquad>()->maxShooters = maxShooters;
        return s;
    }

    GameObject& Cover(const glm::vec3& at, float yaw, bool low = false) {
        GameObject& c = world.CreateObject("CoverPoint");
        c.transform.SetPosition(at);
        c.transform.SetRotation(AngleAxis(yaw, {0, 1, 0}));
        c.AddComponent<CoverPoint>()->low = low;
        return c;
    }

    // A soldier with its feet at `feet`, facing `yaw` degrees (0 = +z).
    SoldierAgent& Soldier(const glm::vec3& feet, float yaw, GameObject* squad = nullptr) {
        GameObject& s = world.CreateObject("Soldier", squad);
        s.SetLayer(kLayerIgnoreRaycast); // the mover: the hit boxes take the shots
        s.transform.SetPosition(feet);
        s.transform.SetRotation(AngleAxis(yaw, {0, 1, 0}));
        auto* mover = s.AddComponent<CharacterMover>();
        mover->height = 1.8f;
        mover->radius = 0.35f;
        // Unlike the target, a soldier has its transform at the feet, so the capsule is raised by
        // half its height: 0.9 for 1.8.
        mover->center = glm::vec3(0, 0.9f, 0);
        auto* health = s.AddComponent<SoldierHealth>();
        auto* brain = s.AddComponent<SoldierAgent>();
        struct PartSpec {
            const char* name;
            glm::vec3 at, size;
            float multiplier;
        };
        // Positions are centres relative to the feet and sizes are full extents. The boxes leave
        // small gaps instead of overlapping: legs span 0.01 to 0.91 in height, chest 0.92 to 1.48,
        // head 1.49 to 1.75.
        const PartSpec parts[] = {{"Head", {0, 1.62f, 0}, {0.24f, 0.26f, 0.24f}, 4.0f},
                                  {"Chest", {0, 1.2f, 0}, {0.44f, 0.56f, 0.28f}, 1.0f},
                                  {"ArmL", {-0.31f, 1.2f, 0}, {0.12f, 0.56f, 0.12f}, 0.6f},
                                  {"ArmR", {0.31f, 1.2f, 0}, {0.12f, 0.56f, 0.12f}, 0.6f},
                                  {"LegL", {-0.11f, 0.46f, 0}, {0.17f, 0.9f, 0.17f}, 0.6f},
                                  {"LegR", {0.11f, 0.46f, 0}, {0.17f, 0.9f, 0.17f}, 0.6f}};
        for (const PartSpec& p : parts) {
            GameObject& part = world.CreateObject(p.name, &s);
            part.transform.SetLocalPosition(p.at);
            auto* body = part.AddComponent<Rigidbody>();
            body->isKinematic = true;
            body->mass = 8.0f;
            part.AddComponent<BoxCollider>()->size = p.size;
            part.AddComponent<SoldierHitBox>()->multiplier = p.multiplier;
            health->ragdollBodies.push_back(body);
        }
        // Found by name, so the parts loop has to run first. As a child of the head, the eye
        // follows it; it starts 1.64 above the feet.
        GameObject& eye = world.CreateObject("Eye", s.FindChild("Head"));
        eye.transform.SetLocalPosition({0, 0.02f, 0.1f});
        // Parented to the soldier's root, not to an arm, and set at z = 0.7, well ahead of the
        // chest's front face at 0.14.
        GameObject& muzzle = world.CreateObject("Muzzle", &s);
        muzzle.transform.SetLocalPosition({0.2f, 1.38f, 0.7f});
        GameObject& hand = world.CreateObject("Hand", &s);
        hand.transform.SetLocalPosition({0.3f, 1.75f, 0.4f});
        brain->eye = &eye;
        brain->muzzle = &muzzle;
        brain->hand = &hand;
        brain->bulletTemplate = &bullet;
        brain->grenadeTemplate = &grenade;
        soldiers.push_back(brain);
        return *brain;
    }

    void Run(double seconds, double dt = 1.0 / 60.0) {
        // Adding 0.5 rounds to the nearest whole frame, so a quotient such as 59.999 still gives
        // 60 frames. A time shorter than half of dt runs none.
        for (int i = 0, n = static_cast<int>(seconds / dt + 0.5); i < n; ++i)
            world.RunFrame(dt);
    }
    // Runs until pred() holds or the time is up; returns the seconds it took (or -1).
    template <class P> double RunUntil(double seconds, P pred, double dt = 1.0 / 60.0) {
        for (int i = 0, n = static_cast<int>(seconds / dt + 0.5); i < n; ++i) {
            world.RunFrame(dt);
            // Tested only after a frame, so a condition that already held at the call returns dt,
            // not 0.
            if (pred())
                return (i + 1) * dt;
        }
        return -1;
    }
};

} // namespace dz::agenttest

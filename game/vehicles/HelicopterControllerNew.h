#pragma once
// The player's helicopter: a rigid body flown by forces and torques in its own frame. The main
// rotor's speed (0..1) gives lift and, tilted by the pitch and roll inputs, thrust and torques;
// the tail rotor counters the main rotor's torque and turns the helicopter. It levels itself while
// not tilted too far, burns fuel, raises dust below it, and shows its rotors as spinning models
// that fade into blurred discs. UseHelicopterScript hands the controls to the pilot.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/physics/PhysicsHits.h"
#include "engine/physics/PhysicsTypes.h"

#include <vector>

namespace dz {

class AudioSource;
class MeshRenderer;
class ParticleSystem;
class Rigidbody;

class HelicopterControllerNew : public Component {
public:
    Ref<GameObject> main_Rotor_Object;
    Ref<GameObject> tail_Rotor_Object;
    float max_Rotor_Force = 22000.0f;
    float max_Rotor_Velocity = 7200.0f;
    float rotor_Velocity = 0.0f;

private:
    float rotor_Rotation = 0.0f;

public:
    float max_tail_Rotor_Force = 15000.0f;
    float max_Tail_Rotor_Velocity = 2200.0f;

private:
    float tail_Rotor_Velocity = 0.0f;
    float tail_Rotor_Rotation = 0.0f;

public:
    float forward_Rotor_Torque_Multiplier = 0.5f;
    float sideways_Rotor_Torque_Multiplier = 0.5f;
    bool main_Rotor_Active = true;
    bool tail_Rotor_Active = true;
    float fuel = 100.0f;
    Ref<GameObject> noFuelSoundGO;
    AssetRef<AudioClipAsset> rotatorSound;
    Ref<GameObject> rotatorTextureGO1;
    Ref<GameObject> rotatorTextureGO2;
    Ref<GameObject> bladesTextureGO;
    float alpha = 1.0f;
    bool grounded = false;
    bool damaged = false;
    bool controlsEnabled = false;
    RaycastHit hit;
    float rayDistance = 3.0f;
    float forwardAccel = 0.0f;
    float sidewaysAccel = 0.0f;
    float sensitivity = 1.0f;
    float stabilizacijasAtrums = 2.0f;
    Ref<ParticleSystem> dustEffect;
    uint32_t layerMask = kDefaultRaycastLayers;
    bool playerInside = false;

    // The rotor speed at which the lift equals the weight.
    float HoverRotorSpeed() const;

    void OnCreate() override;
    void OnStart() override;
    void OnFixedStep() override;
    void OnUpdate() override;
    void OnCollisionStay(const Collision& c) override;
    static void Reflect(TypeBuilder<HelicopterControllerNew>& t);

private:
    void ShowDiscs(bool on);
    Ref<Rigidbody> body;
    Ref<AudioSource> audio;
    std::vector<Ref<MeshRenderer>> discRenderers; // both discs' renderers, found once
    std::vector<Ref<MeshRenderer>> bladeRenderers;
};

} // namespace dz

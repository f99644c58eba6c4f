#pragma once
// A four-wheeled car on Bullet's ray-cast vehicle. It sits beside the Rigidbody of the car's
// body; each wheel is a ray with a spring, a damper and tyre friction, and the engine (a torque
// curve through an automatic gearbox), the brakes, the handbrake, speed-sensitive steering and
// the anti-roll bars are added on top. A driver (CarInput, or any other code) writes the four
// inputs; StartEngine and KillEngine switch it between driven and parked. Parked or braking to a
// standstill, the tyres hold the car where it stands, also on a slope. Every setting is a field,
// so the car's feel lives in data.

#include "engine/core/Component.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <vector>

class btRaycastVehicle;

namespace dz {

class AudioSource;
class Rigidbody;
class PhysicsSystem;
struct CarVehicle;

class RaycastCar final : public Component {
public:
    // Wheels: 0 front left, 1 front right, 2 rear left, 3 rear right. The objects show them; their
    // start positions (in the car's frame) are where the suspension meets the body at rest length.
    std::vector<Ref<GameObject>> wheels;
    float wheelRadius = 0.36f;
    float suspensionRestLength = 0.3f;   // spring length without load, m
    float suspensionTravel = 0.25f;      // how far the spring may compress, m
    float suspensionStiffness = 40.0f;   // spring rate per kg of car, 1/s²
    float dampingCompression = 4.0f;     // per kg of car, 1/s
    float dampingRelaxation = 5.0f;      // per kg of car, 1/s
    float maxSuspensionForce = 60000.0f; // N per wheel
    float frictionSlip = 1.6f;           // tyre grip: the largest friction over the load
    float rollInfluence = 0.1f; // 1 = sideways grip acts at the wheel (rolls), 0 = at the centre of mass
    float antiRoll = 9000.0f;   // N per m of compression difference across an axle

    // Engine and gearbox. The torque curve is (engine speed in rpm, torque in N·m) points,
    // interpolated linearly and flat past its ends.
    std::vector<glm::vec2> torqueCurve{{800, 150}, {2500, 230}, {4500, 260}, {6000, 210}, {6800, 150}};
    float idleRpm = 800.0f;
    float maxRpm = 6800.0f; // no torque above (the limiter)
    std::vector<float> gearRatios{3.4f, 2.1f, 1.5f, 1.15f, 0.9f};
    float reverseRatio = 3.2f;
    float finalDrive = 3.6f;
    float drivetrainEfficiency = 0.85f;
    float shiftUpRpm = 5600.0f;
    float shiftDownRpm = 2400.0f;
    float shiftTime = 0.25f;          // s without drive while a gear changes
    int drivenWheels = 1;             // 0 front, 1 rear, 2 all four
    float brakeForce = 9000.0f;       // N over all wheels at full brake
    float handbrakeForce = 6000.0f;   // N over the rear wheels
    float rollingResistance = 120.0f; // N, slows a car that coasts
    float airDrag = 0.9f;             // N per (m/s)²: what gives the car its top speed
    float reverseMaxSpeed = 8.0f;     // m/s
    float holdSpeed = 0.6f;           // m/s: braking or parked below this, the tyres hold the car

    // Steering: full lock at a standstill, narrowing to highSpeedSteerAngle at steerSpeed.
    float maxSteerAngle = 34.0f;      // degrees
    float highSpeedSteerAngle = 9.0f; // degrees
    float steerSpeed = 30.0f;         // m/s
    float steerRate = 3.0f;           // full travel per second toward the input
    float steerReturnRate = 4.0f;     // per second back to centre

    // Sounds: the engine's pitch follows the revs, the skid's volume the tyres' slip.
    Ref<AudioSource> engineSound;
    Ref<AudioSource> skidSound;
    float enginePitchIdle = 0.6f;
    float enginePitchMax = 2.0f;
    float skidVolume = 0.8f;

    // Inputs, written by the driver every frame.
    float throttle = 0.0f; // 0..1
    float brake = 0.0f;    // 0..1
    float steer = 0.0f;    // -1 left .. 1 right
    bool handbrake = false;
    bool reverse = false; // the driver wants to back up (CarInput sets it from a standstill)

    // State (read by the game and the HUD).
    bool engineRunning = false;
    float rpm = 0.0f;
    int gear = 1;          // -1 reverse, 1.. forward
    float speed = 0.0f;    // m/s along the car's forward direction, negative backing up
    float kmh = 0.0f;      // |speed| in km/h
    float steering = 0.0f; // the wheels' steering now, -1..1
    float slip = 0.0f;     // 0 gripping .. 1 sliding, the worst wheel
    int wheelsOnGround = 0;

    RaycastCar() = default;
    RaycastCar(const RaycastCar& other);
    ~RaycastCar() override;

    void StartEngine();
    void KillEngine();
    // The driving force at the wheels for a throttle in gear g at engine speed r (N); for tests
    // and the HUD.
    float DriveForce(float throttleAmount, int g, float r) const;
    float TorqueAt(float r) const;

    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnFixedStep() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<RaycastCar>& t);

    // Engine side: runs inside the physics step, after Bullet's own wheel update.
    void AfterWheels(float dt);

private:
    void Build();
    void Tear();
    void PlaceWheels();
    Ref<Rigidbody> body;
    PhysicsSystem* system = nullptr;
    std::unique_ptr<CarVehicle> vehicle; // never copied by a clone
    std::vector<glm::vec3> wheelRest;    // the wheels' start positions in the car's frame
    float shiftTimer = 0.0f;
};

} // namespace dz

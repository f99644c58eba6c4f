/*
 * Simulates a four-wheeled car on top of Bullet's raycast vehicle. In each fixed step the control
 * fields become a steering angle, a gear, an engine force and brake impulses per wheel; Bullet
 * then runs the suspension and tyres and calls back into AfterWheels, which measures grip and adds
 * anti-roll and standstill forces. The frame update only places the wheel objects and drives the
 * sounds from the results. The Bullet vehicle exists only while the component is built: Build
 * registers it with the physics world, and Tear must unregister it before the body or the
 * component goes.
 */
#include "engine/vehicles/RaycastCar.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace dz {

namespace {

btVector3 Bt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
glm::vec3 Glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

constexpr float kChangeSpeed = 0.5f; // m/s: below this the gearbox may go between reverse and forward
constexpr float kRpmPerRadPerSecond = 60.0f / (2.0f * 3.14159265f);

// Wheel rays through the engine's own queries: they skip triggers, the car's own body and
// character capsules (a wheel never stands on a person).
class WheelRays final : public btVehicleRaycaster {
public:
    WheelRays(PhysicsWorld& w, BodyId own) : world(w), self(own) {}
    // Returns non-null for a hit, as Bullet expects. The first hit left after filtering is used,
    // which relies on RaycastAll listing the nearest first.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        const glm::vec3 a = Glm(from), b = Glm(to);
        const glm::vec3 d = b - a;
        const float length = glm::length(d);
        // A ray without length has no direction, and dividing by it below would give NaN.
        if (length <= 0.0f) {
            return nullptr;
        }
        QueryFilter filter;
        filter.hitTriggers = false;
        // All layers except number 2.
        filter.layerMask = ~(1u << 2);
        hits.clear(); // RaycastAll appends
        world.RaycastAll(a, d / length, length, hits, filter);
        for (const QueryHit& h : hits) {
            if (h.mover || (h.body && h.body == self)) {
                continue;
            }
            result.m_hitPointInWorld = Bt(h.point);
            result.m_hitNormalInWorld = Bt(h.normal);
            // The hit as a share of the ray: 0.3 m along a 0.6 m ray gives 0.5.
            result.m_distFraction = h.distance / length;
            return &ground; // the vehicle only asks whether something was hit
        }
        return nullptr;
    }

private:
    PhysicsWorld& world;
    BodyId self;
    std::vector<QueryHit> hits; // kept: no allocation per ray once grown
    int ground = 0;
};

} // namespace

// Bullet's vehicle, with the car's own forces added right after its wheel update in each step.
struct CarVehicle final : btRaycastVehicle {
    // The base class is built before `rays` and merely stores its address, so passing it this
    // early works.
    CarVehicle(const btVehicleTuning& tuning, btRigidBody* chassis, PhysicsWorld& w, BodyId id,
               RaycastCar& car)
        : btRaycastVehicle(tuning, chassis, &rays), rays(w, id), owner(car) {}
    void updateAction(btCollisionWorld* world, btScalar dt) override {
        // A kinematic body has no mass to spring against; it goes where it is put.
        if (getRigidBody()->getInvMass() == 0.0f) {
            return;
        }
        btRaycastVehicle::updateAction(world, dt);
        // Must come after the base update, which fills in the contacts, suspension lengths and
        // skid values that AfterWheels reads.
        owner.AfterWheels(dt);
    }
    WheelRays rays;
    RaycastCar& owner;
    // The world this action was added to; Tear removes it from there.
    btDynamicsWorld* in = nullptr;
    // Kept with the body id so that OnFixedStep can notice when the id no longer leads to this
    // same Bullet body.
    btRigidBody* chassis = nullptr;
    BodyId bodyId = 0;
};

// The Bullet vehicle and its body are not carried over: the vehicle holds a reference to its
// owner, so a copy has to build its own.
RaycastCar::RaycastCar(const RaycastCar& o)
    : Component(o), wheels(o.wheels), wheelRadius(o.wheelRadius),
      suspensionRestLength(o.suspensionRestLength), suspensionTravel(o.suspensionTravel),
      suspensionStiffness(o.suspensionStiffness), dampingCompression(o.dampingCompression),
      dampingRelaxation(o.dampingRelaxation), maxSuspensionForce(o.maxSuspensionForce),
      frictionSlip(o.frictionSlip), rollInfluence(o.rollInfluence), antiRoll(o.antiRoll),
      torqueCurve(o.torqueCurve), idleRpm(o.idleRpm), maxRpm(o.maxRpm), gearRatios(o.gearRatios),
      reverseRatio(o.reverseRatio), finalDrive(o.finalDrive), drivetrainEfficiency(o.drivetrainEfficiency),
      shiftUpRpm(o.shiftUpRpm), shiftDownRpm(o.shiftDownRpm), shiftTime(o.shiftTime),
      drivenWheels(o.drivenWheels), brakeForce(o.brakeForce), handbrakeForce(o.handbrakeForce),
      rollingResistance(o.rollingResistance), reverseMaxSpeed(o.reverseMaxSpeed), holdSpeed(o.holdSpeed),
      maxSteerAngle(o.maxSteerAngle), highSpeedSteerAngle(o.highSpeedSteerAngle), steerSpeed(o.steerSpeed),
      steerRate(o.steerRate), steerReturnRate(o.steerReturnRate), engineSound(o.engineSound),
      skidSound(o.skidSound), enginePitchIdle(o.enginePitchIdle), enginePitchMax(o.enginePitchMax),
      skidVolume(o.skidVolume), throttle(o.throttle), brake(o.brake), steer(o.steer), handbrake(o.handbrake),
      reverse(o.reverse), engineRunning(o.engineRunning), rpm(o.rpm), gear(o.gear), speed(o.speed),
      kmh(o.kmh), steering(o.steering), slip(o.slip), wheelsOnGround(o.wheelsOnGround) {}

RaycastCar::~RaycastCar() {
    Tear();
}

void RaycastCar::StartEngine() {
    engineRunning = true;
    // Wakes a body that has gone to sleep; without a vehicle yet, only the flag is set.
    if (vehicle) {
        vehicle->chassis->activate(true);
    }
}

// From the next fixed step the stopped engine counts as parked, which puts the brakes on.
void RaycastCar::KillEngine() {
    engineRunning = false;
    throttle = 0.0f;
    rpm = 0.0f;
    if (engineSound) {
        engineSound->Stop();
    }
}

// Interpolates linearly between curve points (x is rpm, y is torque), which must be sorted by x.
// With points (1000, 100) and (3000, 200), 2000 rpm gives 150. Outside the curve the nearest end
// value holds.
float RaycastCar::TorqueAt(float r) const {
    if (torqueCurve.empty()) {
        return 0.0f;
    }
    if (r <= torqueCurve.front().x) {
        return torqueCurve.front().y;
    }
    for (size_t i = 1; i < torqueCurve.size(); ++i) {
        const glm::vec2 a = torqueCurve[i - 1], b = torqueCurve[i];
        if (r <= b.x) {
            const float f = b.x > a.x ? (r - a.x) / (b.x - a.x) : 1.0f;
            return a.y + (b.y - a.y) * f;
        }
    }
    return torqueCurve.back().y;
}

// Force at the tyre for a throttle, gear and engine speed. Full throttle with torque 200, ratio 3,
// final drive 4, efficiency 0.9 and a 0.3 m wheel gives 200 * 3 * 4 * 0.9 / 0.3 = 7200. At maxRpm
// and above there is none, which acts as a rev limiter.
float RaycastCar::DriveForce(float throttleAmount, int g, float r) const {
    if (r >= maxRpm || g == 0) {
        return 0.0f;
    }
    float ratio = reverseRatio;
    if (g > 0) {
        if (gearRatios.empty()) {
            return 0.0f;
        }
        // A gear beyond the list uses the last ratio.
        ratio = gearRatios[std::min<size_t>(static_cast<size_t>(g - 1), gearRatios.size() - 1)];
    }
    const float f = std::clamp(throttleAmount, 0.0f, 1.0f) * TorqueAt(r) * ratio * finalDrive *
                    drivetrainEfficiency / std::max(wheelRadius, 0.05f);
    // The sign comes from the gear, so reverseRatio is given as a positive number.
    return g < 0 ? -f : f;
}

void RaycastCar::OnStart() {
    Build();
}

void RaycastCar::OnEnable() {
    // First activation builds; a car switched back on rebuilds at its next step.
}

// The next fixed step after the component is enabled again finds no vehicle and builds a new one.
void RaycastCar::OnDisable() {
    Tear();
}

void RaycastCar::OnDestroy() {
    Tear();
}

// Creates the Bullet vehicle from the current settings. When the body is absent, inactive or not
// yet in the physics world it returns with `vehicle` still null, and OnFixedStep tries again at
// the next step.
void RaycastCar::Build() {
    if (vehicle) {
        return;
    }
    body = GetComponent<Rigidbody>();
    if (!body || !body->isActiveAndEnabled()) {
        return;
    }
    system = &PhysicsSystem::For(world());
    PhysicsWorld& backend = system->Backend();
    btRigidBody* rb = backend.BulletBody(body->PhysicsId());
    if (!rb) {
        return;
    }
    // Only a warning: the car is still built with the wheels it has, which is why later loops go
    // by the vehicle's own wheel count.
    if (wheels.size() != 4) {
        Log::Warning("vehicles: " + gameObject().Path() +
                     ": RaycastCar.wheels: expected 4 wheel objects, found " + std::to_string(wheels.size()));
    }
    btRaycastVehicle::btVehicleTuning tuning;
    vehicle = std::make_unique<CarVehicle>(tuning, rb, backend, body->PhysicsId(), *this);
    vehicle->chassis = rb;
    vehicle->bodyId = body->PhysicsId();
    // Right is X, up is Y and forward is Z, matching the forward axis used for `speed` and the up
    // column in AfterWheels.
    vehicle->setCoordinateSystem(0, 1, 2);
    const glm::vec3 com = backend.CenterOfMass(body->PhysicsId());
    const glm::quat inv = glm::inverse(transform().rotation());
    // wheelRest keeps the spring tops relative to the object's origin, while Bullet measures from
    // the centre of mass, hence the subtraction below.
    wheelRest.clear();
    for (size_t i = 0; i < wheels.size(); ++i) {
        glm::vec3 local{0.0f};
        // An empty slot still gets a wheel, so indices keep matching `wheels`.
        if (wheels[i]) {
            local = inv * (wheels[i]->transform.position() - transform().position());
        }
        // Authored at the wheel's centre with the spring at rest length: the spring's top is above.
        local.y += suspensionRestLength;
        wheelRest.push_back(local);
        // The order of `wheels` matters: 0 and 1 are the front axle, which steers, and 2 and 3 the
        // rear.
        btWheelInfo& w = vehicle->addWheel(Bt(local - com), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                           suspensionRestLength, wheelRadius, tuning, i < 2);
        // These values are copied once, so changing the fields later has no effect on the wheels
        // until the vehicle is rebuilt.
        w.m_suspensionStiffness = suspensionStiffness;
        w.m_wheelsDampingCompression = dampingCompression;
        w.m_wheelsDampingRelaxation = dampingRelaxation;
        w.m_frictionSlip = frictionSlip;
        w.m_rollInfluence = rollInfluence;
        w.m_maxSuspensionForce = maxSuspensionForce;
        // Bullet wants centimetres here: 0.2 m becomes 20.
        w.m_maxSuspensionTravelCm = suspensionTravel * 100.0f;
    }
    vehicle->in = backend.Bullet();
    vehicle->in->addAction(vehicle.get());
}

// Does nothing when there is no vehicle, so disabling, destroying and the destructor can all call
// it in turn.
void RaycastCar::Tear() {
    if (!vehicle) {
        return;
    }
    if (vehicle->in) {
        // Bullet keeps a bare pointer to the action, so it must be removed before the vehicle is
        // freed.
        vehicle->in->removeAction(vehicle.get());
    }
    vehicle.reset();
}

// Runs ahead of Bullet's wheel update: it checks the vehicle still fits its body, then works out
// steering, gear, engine force and brakes in that order, since the later parts use the gear and
// `changing` from the earlier ones.
void RaycastCar::OnFixedStep() {
    if (vehicle && (!body || !system || system->Backend().BulletBody(vehicle->bodyId) != vehicle->chassis)) {
        Tear(); // the body went away under it
    }
    if (!vehicle) {
        Build();
        if (!vehicle) {
            return;
        }
    }
    const float dt = Time::DeltaTime();
    PhysicsWorld& backend = system->Backend();
    const BodyId id = vehicle->bodyId;
    const glm::vec3 com = backend.CenterOfMass(id);
    const int n = vehicle->getNumWheels();
    for (int i = 0; i < n; ++i) {
        // Worked out again at each step, so the wheels stay put on the car when its centre of mass
        // moves.
        vehicle->getWheelInfo(i).m_chassisConnectionPointCS = Bt(wheelRest[static_cast<size_t>(i)] - com);
    }

    const glm::quat rot = backend.BodyRotation(id);
    // Signed speed along the car's nose: negative while it rolls backwards, which the gearbox and
    // the reverse limit depend on.
    speed = glm::dot(backend.Velocity(id), rot * glm::vec3(0, 0, 1));
    kmh = std::fabs(speed) * 3.6f;

    // Steering narrows with speed, so a full lock at speed is a curve, not a spin.
    const float target = std::clamp(steer, -1.0f, 1.0f);
    // Returning means steering towards the middle or across to the other side; it has its own
    // rate.
    const bool returning = std::fabs(target) < std::fabs(steering) || target * steering < 0.0f;
    const float rate = (returning ? steerReturnRate : steerRate) * dt;
    // Moves at most `rate` per step: from 0.5 towards 1 at 2 per second and a 0.02 s step,
    // steering becomes 0.54.
    steering += std::clamp(target - steering, -rate, rate);
    // With 35 degrees at rest, 10 at speed and steerSpeed 20, a car at 10 m/s has a share of 0.5
    // and a lock of 22.5 degrees. A steerSpeed of zero or less gives the high-speed angle
    // throughout.
    const float speedShare = steerSpeed > 0.0f ? std::clamp(std::fabs(speed) / steerSpeed, 0.0f, 1.0f) : 1.0f;
    const float lock = maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * speedShare;
    const float angle = glm::radians(steering * lock);
    for (int i = 0; i < std::min(n, 2); ++i) {
        vehicle->setSteeringValue(angle, i);
    }

    // Gearbox: reverse is chosen from (nearly) a standstill, forward gears shift on the revs.
    const int topGear = std::max<int>(1, static_cast<int>(gearRatios.size()));
    // A change of direction brakes until the car (nearly) stands, then engages the other way.
    float brakeAmount = std::clamp(brake, 0.0f, 1.0f);
    bool changing = false;
    if (reverse && gear > 0) {
        // Rolling forward at 3 m/s the car keeps its gear and brakes; at 0.4 m/s it goes into
        // reverse.
        changing = speed >= kChangeSpeed;
        if (!changing) {
            gear = -1;
        }
    } else if (!reverse && gear < 0) {
        changing = speed <= -kChangeSpeed;
        if (!changing) {
            gear = 1;
        }
    }
    if (changing) {
        // While changing direction the throttle acts as the brake, because CarInput sends the pull
        // back as throttle once reverse is chosen.
        brakeAmount = std::max(brakeAmount, std::clamp(throttle, 0.0f, 1.0f));
    }
    const float ratio =
        gear < 0 ? reverseRatio
                 : (gearRatios.empty() ? 1.0f : gearRatios[static_cast<size_t>(std::min(gear, topGear) - 1)]);
    // Wheel turns follow from road speed, ignoring slip: 10 m/s on a 0.3 m wheel is 33.3 rad/s, or
    // about 318 rpm.
    const float wheelRpm = std::fabs(speed) / std::max(wheelRadius, 0.05f) * kRpmPerRadPerSecond;
    if (shiftTimer > 0.0f) {
        shiftTimer -= dt;
    }
    float drive = 0.0f;
    if (engineRunning) {
        // The engine is geared rigidly to the wheels and never drops below idle: 318 wheel rpm
        // with ratio 3 and final drive 4 gives about 3820.
        rpm = std::max(idleRpm, wheelRpm * ratio * finalDrive);
        // One gear per shift, and none until the timer runs out. Going from ratio 3 to 2 at 6000
        // rpm drops the revs to 4000, so shiftDownRpm has to lie below that or the box would shift
        // straight back.
        if (gear > 0 && shiftTimer <= 0.0f) {
            if (rpm > shiftUpRpm && gear < topGear) {
                ++gear;
                shiftTimer = shiftTime;
            } else if (rpm < shiftDownRpm && gear > 1) {
                --gear;
                shiftTimer = shiftTime;
            }
        }
        // No drive during a shift or while braking for a change of direction.
        if (shiftTimer <= 0.0f && !changing) {
            drive = DriveForce(throttle, gear, rpm);
            // Limits reverse by cutting the force, not by braking; downhill the car can still roll
            // faster.
            if (gear < 0 && -speed > reverseMaxSpeed) {
                drive = 0.0f;
            }
        }
        // A sleeping body would ignore the forces set below, so any wish to move wakes it first.
        if (throttle > 0.0f || std::fabs(steer) > 0.0f || reverse) {
            vehicle->chassis->activate(true);
        }
    } else {
        rpm = 0.0f;
    }

    const glm::vec3 v = backend.Velocity(id);
    // Drag opposes the motion and grows with the square of the speed: at 20 m/s a factor of 0.5
    // gives 200.
    vehicle->chassis->applyCentralForce(Bt(-v * glm::length(v) * airDrag));

    const bool parked = !engineRunning;
    // Value 0 drives the front wheels (0 and 1), 1 the rear (2 and 3), and anything else all four.
    const int driven0 = drivenWheels == 0 ? 0 : (drivenWheels == 1 ? 2 : 0);
    const int driven1 = drivenWheels == 0 ? 2 : 4;
    // At least 1, so the force can be divided by it even with wheels missing.
    const int drivenCount = std::max(1, std::min(driven1, n) - driven0);
    for (int i = 0; i < n; ++i) {
        const bool isDriven = i >= driven0 && i < driven1;
        const bool rear = i >= 2;
        float engine = isDriven ? drive / static_cast<float>(drivenCount) : 0.0f;
        float b = brakeAmount * brakeForce / 4.0f;
        // The handbrake works on the rear axle alone, shared by its two wheels. A parked car adds
        // a full footbrake: with brakeForce 8000 and handbrakeForce 4000, a front wheel gets 2000
        // and a rear one 4000.
        if ((handbrake || parked) && rear) {
            b += handbrakeForce / 2.0f;
        }
        if (parked) {
            b += brakeForce / 4.0f;
        }
        if (b > 0.0f) {
            engine = 0.0f; // a braked wheel is not driven
        }
        // Comes after the check above, since rolling resistance on its own must not cut the drive.
        b = std::max(b, rollingResistance / 4.0f);
        vehicle->applyEngineForce(engine, i);
        vehicle->setBrake(b * dt, i); // Bullet takes the brake as the largest impulse per step
    }
}

// Called by CarVehicle inside the physics step, once the wheel contacts are fresh. Sets
// wheelsOnGround and slip for the sounds, then applies its corrections to the body directly.
void RaycastCar::AfterWheels(float dt) {
    btRigidBody* rb = vehicle->chassis;
    const int n = vehicle->getNumWheels();
    const btVector3 up = rb->getWorldTransform().getBasis().getColumn(1);
    glm::vec3 normal{0.0f};
    wheelsOnGround = 0;
    float worst = 0.0f;
    for (int i = 0; i < n; ++i) {
        const btWheelInfo& w = vehicle->getWheelInfo(i);
        if (w.m_raycastInfo.m_isInContact) {
            ++wheelsOnGround;
            normal += Glm(w.m_raycastInfo.m_contactNormalWS);
            // Bullet's skid value is 1 at full grip and falls as the tyre slides, so 0.7 becomes a
            // slip of 0.3; the worst wheel counts.
            worst = std::max(worst, 1.0f - w.m_skidInfo);
        }
    }
    slip = std::clamp(worst, 0.0f, 1.0f);

    // Anti-roll bars: the more compressed side of an axle is lifted and the other pulled down.
    for (int axle = 0; axle + 1 < n; axle += 2) {
        const btWheelInfo& l = vehicle->getWheelInfo(axle);
        const btWheelInfo& r = vehicle->getWheelInfo(axle + 1);
        const float cl =
            l.m_raycastInfo.m_isInContact ? suspensionRestLength - l.m_raycastInfo.m_suspensionLength : 0.0f;
        const float cr =
            r.m_raycastInfo.m_isInContact ? suspensionRestLength - r.m_raycastInfo.m_suspensionLength : 0.0f;
        // A wheel in the air counts as uncompressed. With 0.05 m on the left, 0.02 on the right,
        // antiRoll 10000 and a 0.02 s step, the impulse is 6.
        const float f = (cl - cr) * antiRoll * dt;
        if (f != 0.0f) {
            const btVector3 centre = rb->getCenterOfMassPosition();
            // The two impulses are equal and opposite, so they turn the body without lifting it as
            // a whole. Bullet takes the points relative to the centre of mass.
            rb->applyImpulse(up * f, l.m_raycastInfo.m_hardPointWS - centre);
            rb->applyImpulse(up * -f, r.m_raycastInfo.m_hardPointWS - centre);
        }
    }

    // Holding still: braking or parked at a crawl, the tyres' static grip keeps the car where it
    // stands. The velocity along the ground is set to what the next step's gravity will cancel,
    // so not even a step's worth of gravity creeps it down a slope.
    const bool braking = brake > 0.05f || handbrake || !engineRunning;
    // Any throttle releases the hold so the car can pull away, and three grounded wheels are
    // needed before it counts as standing.
    if (braking && throttle <= 0.0f && wheelsOnGround >= 3 && std::fabs(speed) < holdSpeed) {
        normal = glm::normalize(normal);
        const glm::vec3 v = Glm(rb->getLinearVelocity());
        const glm::vec3 g = Glm(rb->getGravity());
        const glm::vec3 gAlong = g - normal * glm::dot(g, normal);
        // Speed along the normal is kept so the springs can still settle. If gravity pulls 2 m/s²
        // down the slope and the step is 0.02 s, the car is given 0.04 m/s uphill.
        rb->setLinearVelocity(Bt(normal * glm::dot(v, normal) - gAlong * dt));
        const glm::vec3 w = Glm(rb->getAngularVelocity());
        // Takes out only the turning about the ground's normal; pitch and roll stay free.
        rb->setAngularVelocity(Bt(w - normal * glm::dot(w, normal)));
    }
}

// Copies Bullet's wheel poses to the wheel objects. The local values are relative to the car's
// body, so the wheel objects are expected to be its direct children.
void RaycastCar::PlaceWheels() {
    PhysicsWorld& backend = system->Backend();
    const glm::vec3 p = backend.BodyPosition(vehicle->bodyId);
    const glm::quat q = backend.BodyRotation(vehicle->bodyId);
    const glm::quat qi = glm::inverse(q);
    const int n = std::min<int>(vehicle->getNumWheels(), static_cast<int>(wheels.size()));
    for (int i = 0; i < n; ++i) {
        GameObject* w = wheels[static_cast<size_t>(i)].Get();
        if (!w) {
            continue;
        }
        // False asks for the pose from the physics body itself instead of Bullet's interpolated
        // one, in keeping with `p` and `q`.
        vehicle->updateWheelTransform(i, false);
        const btTransform& t = vehicle->getWheelInfo(i).m_worldTransform;
        const btQuaternion r = t.getRotation();
        // glm's constructor takes w first.
        const glm::quat wr(r.w(), r.x(), r.y(), r.z());
        // In the car's frame, so an interpolated body carries its wheels smoothly.
        w->transform.SetLocalPosition(qi * (Glm(t.getOrigin()) - p));
        w->transform.SetLocalRotation(qi * wr);
    }
}

void RaycastCar::OnUpdate() {
    if (!vehicle) {
        return;
    }
    PlaceWheels();
    if (engineSound) {
        if (engineRunning) {
            // Position between idle and maximum revs: 3800 rpm between 800 and 6800 is 0.5, which
            // puts the pitch halfway. An empty range gives 0 instead of dividing by zero.
            const float share =
                maxRpm > idleRpm ? std::clamp((rpm - idleRpm) / (maxRpm - idleRpm), 0.0f, 1.0f) : 0.0f;
            engineSound->pitch = enginePitchIdle + (enginePitchMax - enginePitchIdle) * share;
            engineSound->volume = 0.5f + 0.5f * std::clamp(throttle, 0.0f, 1.0f);
            // Started only when silent, so the loop is not restarted each frame.
            if (!engineSound->IsPlaying()) {
                engineSound->loop = true;
                engineSound->Play();
            }
        } else if (engineSound->IsPlaying()) {
            // Covers engineRunning being cleared directly rather than through KillEngine.
            engineSound->Stop();
        }
    }
    if (skidSound) {
        // Slight slip and crawling speeds stay silent; above that the volume follows the slip.
        const bool skidding = wheelsOnGround > 0 && slip > 0.05f && std::fabs(speed) > 1.0f;
        skidSound->volume = skidding ? skidVolume * slip : 0.0f;
        if (skidding && !skidSound->IsPlaying()) {
            skidSound->loop = true;
            skidSound->Play();
        } else if (!skidding && skidSound->IsPlaying()) {
            skidSound->Stop();
        }
    }
}

// The Bullet vehicle and wheelRest are not listed, since Build makes both again from the fields
// here.
void RaycastCar::Reflect(TypeBuilder<RaycastCar>& t) {
    t.Operation("StartEngine", &RaycastCar::StartEngine);
    t.Operation("KillEngine", &RaycastCar::KillEngine);
    t.Field("wheels", &RaycastCar::wheels);
    t.Field("wheelRadius", &RaycastCar::wheelRadius);
    t.Field("suspensionRestLength", &RaycastCar::suspensionRestLength);
    t.Field("suspensionTravel", &RaycastCar::suspensionTravel);
    t.Field("suspensionStiffness", &RaycastCar::suspensionStiffness);
    t.Field("dampingCompression", &RaycastCar::dampingCompression);
    t.Field("dampingRelaxation", &RaycastCar::dampingRelaxation);
    t.Field("maxSuspensionForce", &RaycastCar::maxSuspensionForce);
    t.Field("frictionSlip", &RaycastCar::frictionSlip);
    t.Field("rollInfluence", &RaycastCar::rollInfluence);
    t.Field("antiRoll", &RaycastCar::antiRoll);
    t.Field("torqueCurve", &RaycastCar::torqueCurve);
    t.Field("idleRpm", &RaycastCar::idleRpm);
    t.Field("maxRpm", &RaycastCar::maxRpm);
    t.Field("gearRatios", &RaycastCar::gearRatios);
    t.Field("reverseRatio", &RaycastCar::reverseRatio);
    t.Field("finalDrive", &RaycastCar::finalDrive);
    t.Field("drivetrainEfficiency", &RaycastCar::drivetrainEfficiency);
    t.Field("shiftUpRpm", &RaycastCar::shiftUpRpm);
    t.Field("shiftDownRpm", &RaycastCar::shiftDownRpm);
    t.Field("shiftTime", &RaycastCar::shiftTime);
    t.Field("drivenWheels", &RaycastCar::drivenWheels);
    t.Field("brakeForce", &RaycastCar::brakeForce);
    t.Field("handbrakeForce", &RaycastCar::handbrakeForce);
    t.Field("rollingResistance", &RaycastCar::rollingResistance);
    t.Field("airDrag", &RaycastCar::airDrag);
    t.Field("reverseMaxSpeed", &RaycastCar::reverseMaxSpeed);
    t.Field("holdSpeed", &RaycastCar::holdSpeed);
    t.Field("maxSteerAngle", &RaycastCar::maxSteerAngle);
    t.Field("highSpeedSteerAngle", &RaycastCar::highSpeedSteerAngle);
    t.Field("steerSpeed", &RaycastCar::steerSpeed);
    t.Field("steerRate", &RaycastCar::steerRate);
    t.Field("steerReturnRate", &RaycastCar::steerReturnRate);
    t.Field("engineSound", &RaycastCar::engineSound);
    t.Field("skidSound", &RaycastCar::skidSound);
    t.Field("enginePitchIdle", &RaycastCar::enginePitchIdle);
    t.Field("enginePitchMax", &RaycastCar::enginePitchMax);
    t.Field("skidVolume", &RaycastCar::skidVolume);
    t.Field("throttle", &RaycastCar::throttle);
    t.Field("brake", &RaycastCar::brake);
    t.Field("steer", &RaycastCar::steer);
    t.Field("handbrake", &RaycastCar::handbrake);
    t.Field("reverse", &RaycastCar::reverse);
    t.Field("engineRunning", &RaycastCar::engineRunning);
    t.Field("rpm", &RaycastCar::rpm);
    t.Field("gear", &RaycastCar::gear);
    t.Field("speed", &RaycastCar::speed);
    t.Field("kmh", &RaycastCar::kmh);
    t.Field("steering", &RaycastCar::steering);
    t.Field("slip", &RaycastCar::slip);
    t.Field("wheelsOnGround", &RaycastCar::wheelsOnGround);
    t.InternalRef(&RaycastCar::body);
}

DZ_REGISTER_COMPONENT(RaycastCar)

} // namespace dz

/*
 * Flies a helicopter by turning one number, the rotor speed rotor_Velocity (0 to 1), into lift,
 * torque, sound, rotor visuals and fuel use. OnUpdate changes the rotor and tail speeds each
 * frame, and OnFixedStep reads them to push the rigid body. The stick deflections go the other
 * way: the fixed step builds them up from the mouse, and OnUpdate adds the forward one to the
 * rotor's spin-up. The grounded flag is cleared at the end of a fixed step that applied forces and
 * must be earned again through a collision contact.
 */
#include "game/vehicles/HelicopterControllerNew.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/EffectComponents.h"
#include "engine/render/RenderComponents.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace dz {

namespace {
const InputId kMouseX("Mouse X");
const InputId kMouseY("Mouse Y");
const InputId kVertical("Vertical");
const InputId kHorizontal("Horizontal");
const InputId kPushDown("S");

// The clamp on t keeps a long frame from overshooting the target. Callers pass dt divided by a
// time in seconds, so the value closes a small share of the gap each frame: from 1 toward 0 with t
// = 0.01 gives 0.99.
float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// Appends without clearing, so a caller that may run twice has to empty the list first or check
// that it is empty.
void Collect(GameObject* o, std::vector<Ref<MeshRenderer>>& out) {
    if (!o) {
        return;
    }
    std::vector<MeshRenderer*> found;
    o->GetComponentsInChildren<MeshRenderer>(found, true);
    for (MeshRenderer* r : found) {
        out.emplace_back(r);
    }
}
} // namespace

// The body's weight as a fraction of max_Rotor_Force: mass 1000, gravity 10 and force 20000 give
// 0.5. The result is not limited to 1, so OnUpdate clamps after easing toward it. Mass counts as 1
// while no body is found, and a zero force returns 0 instead of dividing by it.
float HelicopterControllerNew::HoverRotorSpeed() const {
    const Rigidbody* rb = body.Get();
    const float mass = rb ? rb->mass : 1.0f;
    return max_Rotor_Force != 0.0f ? mass * std::fabs(PhysicsSystem::Gravity().y) / max_Rotor_Force : 0.0f;
}

// Hides the discs at creation, ahead of OnStart, so a helicopter that has not started yet does not
// show them over its still blades.
void HelicopterControllerNew::OnCreate() {
    discRenderers.clear();
    Collect(rotatorTextureGO1.Get(), discRenderers);
    Collect(rotatorTextureGO2.Get(), discRenderers);
    ShowDiscs(false);
}

void HelicopterControllerNew::ShowDiscs(bool on) {
    for (Ref<MeshRenderer>& r : discRenderers) {
        // OnUpdate calls this every frame, so SetEnabled runs only on a real change.
        if (r && r->enabled() != on) {
            r->SetEnabled(on);
        }
    }
}

void HelicopterControllerNew::OnStart() {
    body = GetComponent<Rigidbody>();
    audio = GetComponent<AudioSource>();
    bladeRenderers.clear();
    Collect(bladesTextureGO.Get(), bladeRenderers);
    // Normally filled by OnCreate; collecting only into an empty list avoids listing a renderer
    // twice.
    if (discRenderers.empty()) {
        Collect(rotatorTextureGO1.Get(), discRenderers);
        Collect(rotatorTextureGO2.Get(), discRenderers);
        ShowDiscs(false);
    }
    if (ParticleSystem* dust = dustEffect.Get()) {
        dust->Stop();
    }
    if (AudioSource* a = audio.Get()) {
        a->clip = rotatorSound;
        a->loop = true;
        // The loop starts with the rotor still at rest; from here on OnUpdate shapes it through
        // volume and pitch alone.
        a->Play();
    }
}

void HelicopterControllerNew::OnFixedStep() {
    const float dt = Time::DeltaTime();
    const float my = Input::GetAxis(kMouseY);
    const float mx = Input::GetAxis(kMouseX);
    // The mouse moves a virtual stick that stays where it was left: an axis value of 2 with dt
    // 0.02 and sensitivity 1 adds 0.04. Nothing here springs it back; a rotor at 0.3 or below
    // zeroes it. This comes before the controlsEnabled test, so the deflection also builds up
    // while the controls are off.
    if (rotor_Velocity > 0.3f) {
        if (my > 0) {
            forwardAccel += std::fabs(my) * dt * sensitivity;
        } else if (my < 0) {
            forwardAccel -= std::fabs(my) * dt * sensitivity;
        }
        forwardAccel = std::clamp(forwardAccel, -1.0f, 1.0f);
        if (mx > 0) {
            sidewaysAccel += std::fabs(mx) * dt * sensitivity;
        } else if (mx < 0) {
            sidewaysAccel -= std::fabs(mx) * dt * sensitivity;
        }
        sidewaysAccel = std::clamp(sidewaysAccel, -1.0f, 1.0f);
    } else {
        forwardAccel = 0.0f;
        sidewaysAccel = 0.0f;
    }
    // Leaving here skips the reset of grounded at the end too, so the flag keeps its last value
    // while the controls are off.
    if (!controlsEnabled) {
        return;
    }
    Rigidbody* rb = body.Get();
    if (!rb) {
        return;
    }
    glm::vec3 torque(0.0f);
    const float F = max_Rotor_Force, v = rotor_Velocity;
    if (main_Rotor_Active) {
        // Lift follows the craft's own up axis, so tilting turns part of it sideways. The divisor
        // runs from 3.5 with the stick fully back through 3 at centre to 2.5 fully forward, which
        // gives 20 percent more lift forward than at centre.
        rb->AddRelativeForce(glm::vec3(0, 1, 0) * F * v / (3.0f - 0.5f * forwardAccel));
        rb->AddRelativeForce(glm::vec3(0, 0, 1) * forwardAccel * v * 28000.0f);
        rb->AddRelativeForce(glm::vec3(1, 0, 0) * sidewaysAccel * v * 10000.0f);
        // S, or the stick pulled back: a pad raises no S, and easing the rotor toward the hover
        // speed (below) cannot outrun its spin-up, so without this a pad pilot could never land.
        if (Input::GetKey(kPushDown) || Input::GetAxis(kVertical) < -0.2f) {
            rb->AddRelativeForce(glm::vec3(0, -10000.0f, 0));
        }
        torque.x += forwardAccel * forward_Rotor_Torque_Multiplier * F * v;
        // The main rotor's reaction twists the body by F * v; the tail torque below cancels it
        // with the speed OnUpdate works out.
        torque.y += F * v;
        torque.z -= sidewaysAccel * sideways_Rotor_Torque_Multiplier * F * v;
        const glm::quat q = transform().rotation();
        const glm::vec3 up = q * glm::vec3(0, 1, 0);
        const float tilt = glm::degrees(std::acos(std::clamp(glm::dot(up, glm::vec3(0, 1, 0)), -1.0f, 1.0f)));
        // Levels pitch and roll but keeps the heading: a forward axis along +X gives atan2(1, 0),
        // a yaw of 90 degrees. Under 70 degrees of tilt the forward axis cannot be vertical, so
        // the heading is well defined. The pull grows with rotor speed, and beyond the limit the
        // craft gets no help.
        if (tilt < 70.0f) {
            const glm::vec3 f = q * glm::vec3(0, 0, 1);
            const glm::quat level = glm::angleAxis(std::atan2(f.x, f.z), glm::vec3(0, 1, 0));
            transform().SetRotation(
                glm::slerp(q, level, std::clamp(dt * v * stabilizacijasAtrums, 0.0f, 1.0f)));
        }
    }
    if (tail_Rotor_Active) {
        torque.y -= max_tail_Rotor_Force * tail_Rotor_Velocity;
    }
    rb->AddRelativeTorque(torque);
    grounded = false;
}

void HelicopterControllerNew::OnCollisionStay(const Collision&) {
    RaycastHit h;
    // Contact alone is not enough: the ground must also lie within rayDistance straight down in
    // world space, so brushing a wall high up does not count as landed.
    if (Physics::Raycast(transform().position(), glm::vec3(0, -1, 0), &h, rayDistance, kAllLayers)) {
        hit = h;
        grounded = true;
    }
}

void HelicopterControllerNew::OnUpdate() {
    const float dt = Time::DeltaTime();
    if (AudioSource* a = audio.Get()) {
        if (controlsEnabled) {
            // Full volume under control. With the controls off, the volume holds until the rotor
            // is almost still, then fades out over three seconds. Pitch starts at 0.3 and reaches
            // its top of 1 at rotor speed 0.7.
            a->volume = 1.0f;
        } else if (rotor_Velocity < 0.03f) {
            a->volume = std::max(0.0f, a->volume - dt / 3.0f);
        }
        a->pitch = std::clamp(rotor_Velocity + 0.3f, 0.0f, 1.0f);
    }
    // Blades fade out as the rotor speeds up, and the discs take over from a rotor speed of about
    // 0.2, where alpha falls to 0.8.
    alpha = 1.0f - rotor_Velocity;
    for (Ref<MeshRenderer>& r : bladeRenderers) {
        if (MeshRenderer* m = r.Get()) {
            m->color = Color{1.0f, 1.0f, 1.0f, alpha};
        }
    }
    ShowDiscs(alpha <= 0.8f);
    if (fuel > 0.0f && rotor_Velocity > 0.2f) {
        // At full rotor speed one unit of fuel lasts three seconds; at 0.2 or below nothing is
        // burnt.
        fuel -= rotor_Velocity / 3.0f * dt;
    }
    const glm::quat q = transform().rotation();
    if (GameObject* m = main_Rotor_Object.Get()) {
        m->transform.SetRotation(q * glm::angleAxis(glm::radians(rotor_Rotation * 0.5f), glm::vec3(0, 1, 0)));
    }
    if (GameObject* t = tail_Rotor_Object.Get()) {
        t->transform.SetRotation(q * glm::angleAxis(glm::radians(tail_Rotor_Rotation), glm::vec3(1, 0, 0)));
    }
    // Wraps at 720 because the angle is halved when drawn: 720 * 0.5 is one full turn, so the wrap
    // is invisible. Wrapping at 360 would make the blades jump half a turn. The tail angle is
    // drawn unhalved and wraps at 360.
    rotor_Rotation = std::fmod(rotor_Rotation + max_Rotor_Velocity * rotor_Velocity * dt, 720.0f);
    tail_Rotor_Rotation =
        std::fmod(tail_Rotor_Rotation + max_Tail_Rotor_Velocity * rotor_Velocity * dt, 360.0f);

    const float F = max_Rotor_Force;
    // The tail speed that exactly cancels the main rotor's twist. With F 1000, rotor 0.5 and tail
    // force 250 it is 2; full right input makes it 1, leaving a yaw torque of 500 - 250 = 250.
    const float h = max_tail_Rotor_Force != 0.0f ? F * rotor_Velocity / max_tail_Rotor_Force : 0.0f;
    const float horizontal = Input::GetAxis(kHorizontal);
    if (damaged) {
        // Repeated every frame, so switching the controls back on has no lasting effect while
        // damaged is set.
        controlsEnabled = false;
        tail_Rotor_Velocity = h - horizontal;
    } else if (controlsEnabled) {
        if (fuel > 0.3f) {
            // Positive at every stick position, from 0.0075 fully back to 0.0125 fully forward, so
            // the rotor spins up without a throttle key.
            rotor_Velocity += forwardAccel / 400.0f + 0.01f;
        }
        if (Input::GetAxis(kVertical) < -0.2f) {
            rotor_Velocity = Lerp(rotor_Velocity, HoverRotorSpeed(), dt / 3.0f);
        }
        tail_Rotor_Velocity = rotor_Velocity > 0.2f ? h - horizontal : h;
    } else {
        rotor_Velocity = Lerp(rotor_Velocity, 0.0f, dt / 10.0f);
        if (Rigidbody* rb = body.Get()) {
            // Presses the craft along its own down axis while the rotor runs down; the push fades
            // with the rotor speed.
            rb->AddRelativeForce(glm::vec3(0, -10000.0f * rotor_Velocity, 0));
        }
        tail_Rotor_Velocity = 0.0f;
    }
    if (!grounded && !playerInside) {
        tail_Rotor_Velocity = h - horizontal;
    }
    AudioSource* warning = noFuelSoundGO ? noFuelSoundGO->GetComponent<AudioSource>().Get() : nullptr;
    if (fuel < 0.3f) {
        rotor_Velocity = Lerp(rotor_Velocity, 0.0f, dt / 15.0f);
        // The source's enabled state doubles as the mark that the warning has started, so Play is
        // not called again each frame.
        if (warning && !warning->enabled()) {
            warning->SetEnabled(true);
            warning->Play();
        }
        if (grounded && rotor_Velocity < 0.1f && fuel <= 0.0f && warning && warning->enabled()) {
            warning->Stop();
            warning->SetEnabled(false);
        }
    }
    // Comes after all the easing and spin-up above, since those steps can leave the value past 1.
    rotor_Velocity = std::clamp(rotor_Velocity, 0.0f, 1.0f);
    if (fuel < 0.1f) {
        rotor_Velocity = 0.0f;
    }
    if (ParticleSystem* dust = dustEffect.Get()) {
        RaycastHit g;
        // Dust needs a turning rotor and a surface within 15 units along the craft's own down
        // axis, so a steep bank can lose it. The effect then follows the hit point and lies along
        // the surface; the isPlaying checks keep it from restarting every frame.
        if (rotor_Velocity > 0.2f &&
            Physics::Raycast(transform().position(), q * glm::vec3(0, -1, 0), &g, 15.0f, layerMask)) {
            if (!dust->isPlaying()) {
                dust->Play();
            }
            dust->transform().SetPosition(g.point);
            dust->transform().SetUp(g.normal);
        } else if (dust->isPlaying()) {
            dust->Stop();
        }
    }
}

void HelicopterControllerNew::Reflect(TypeBuilder<HelicopterControllerNew>& t) {
    t.Field("main_Rotor_Object", &HelicopterControllerNew::main_Rotor_Object);
    t.Field("tail_Rotor_Object", &HelicopterControllerNew::tail_Rotor_Object);
    t.Field("max_Rotor_Force", &HelicopterControllerNew::max_Rotor_Force);
    t.Field("max_Rotor_Velocity", &HelicopterControllerNew::max_Rotor_Velocity);
    t.Field("rotor_Velocity", &HelicopterControllerNew::rotor_Velocity);
    t.Field("rotor_Rotation", &HelicopterControllerNew::rotor_Rotation);
    t.Field("max_tail_Rotor_Force", &HelicopterControllerNew::max_tail_Rotor_Force);
    t.Field("max_Tail_Rotor_Velocity", &HelicopterControllerNew::max_Tail_Rotor_Velocity);
    t.Field("tail_Rotor_Velocity", &HelicopterControllerNew::tail_Rotor_Velocity);
    t.Field("tail_Rotor_Rotation", &HelicopterControllerNew::tail_Rotor_Rotation);
    t.Field("forward_Rotor_Torque_Multiplier", &HelicopterControllerNew::forward_Rotor_Torque_Multiplier);
    t.Field("sideways_Rotor_Torque_Multiplier", &HelicopterControllerNew::sideways_Rotor_Torque_Multiplier);
    t.Field("main_Rotor_Active", &HelicopterControllerNew::main_Rotor_Active);
    t.Field("tail_Rotor_Active", &HelicopterControllerNew::tail_Rotor_Active);
    t.Field("fuel", &HelicopterControllerNew::fuel);
    t.Field("noFuelSoundGO", &HelicopterControllerNew::noFuelSoundGO);
    t.Field("rotatorSound", &HelicopterControllerNew::rotatorSound);
    t.Field("rotatorTextureGO1", &HelicopterControllerNew::rotatorTextureGO1);
    t.Field("rotatorTextureGO2", &HelicopterControllerNew::rotatorTextureGO2);
    t.Field("bladesTextureGO", &HelicopterControllerNew::bladesTextureGO);
    t.Field("alpha", &HelicopterControllerNew::alpha);
    t.Field("grounded", &HelicopterControllerNew::grounded);
    t.Field("damaged", &HelicopterControllerNew::damaged);
    t.Field("controlsEnabled", &HelicopterControllerNew::controlsEnabled);
    t.Field("rayDistance", &HelicopterControllerNew::rayDistance);
    t.Field("forwardAccel", &HelicopterControllerNew::forwardAccel);
    t.Field("sidewaysAccel", &HelicopterControllerNew::sidewaysAccel);
    t.Field("sensitivity", &HelicopterControllerNew::sensitivity);
    t.Field("stabilizacijasAtrums", &HelicopterControllerNew::stabilizacijasAtrums);
    t.Field("dustEffect", &HelicopterControllerNew::dustEffect);
    t.Field("layerMask", &HelicopterControllerNew::layerMask);
    t.Field("playerInside", &HelicopterControllerNew::playerInside);
    t.ScratchRefs(&HelicopterControllerNew::hit);
    t.InternalRef(&HelicopterControllerNew::body);
    t.InternalRef(&HelicopterControllerNew::audio);
    t.InternalRef(&HelicopterControllerNew::discRenderers);
    t.InternalRef(&HelicopterControllerNew::bladeRenderers);
    // The first disc can speak for the rest because ShowDiscs gives them all the same state; an
    // empty list reads as not shown.
    t.Readout<bool>("discsShown", [](const HelicopterControllerNew& h) {
        return !h.discRenderers.empty() && h.discRenderers.front() && h.discRenderers.front()->enabled();
    });
    t.Readout<float>("hoverRotorSpeed", [](const HelicopterControllerNew& h) { return h.HoverRotorSpeed(); });
}

DZ_REGISTER_COMPONENT(HelicopterControllerNew)

} // namespace dz

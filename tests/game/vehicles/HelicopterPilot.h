#pragma once
// A pilot for tests that fly the helicopter through a player's devices (tests/game/flow/PlayBot.h's
// Controls): it reads where the helicopter is, how fast it goes and how its controls stand, and
// answers with the mouse (pitch and roll build up while it moves), A and D (the tail rotor) and S
// (push down), frame by frame at whatever frame time the game runs. It flies to each point of a
// circuit, comes back over the helipad, sinks onto it and waits until the helicopter rests there.

#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/HelicopterControllerNew.h"
#include "tests/game/flow/PlayBot.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace dz::test {

struct FlightLog {
    double seconds = 0.0; // game time in the air and landing
    size_t reached = 0;   // points of the circuit passed
    bool landed = false;  // came to rest on the ground after the circuit
    float topKmh = 0.0f, topHeight = 0.0f, worstTilt = 0.0f;
};

// What a pilot wants next, from where the helicopter is and how it moves: the pitch and roll
// inputs to build toward (the controller's forwardAccel and sidewaysAccel), the yaw command (+
// turns right) and the climb rate. Toward the target at up to `topSpeed`, slower as it nears;
// nose toward it while it is far, then hold the heading; landing sinks at 1.5 units a second.
struct PilotWish {
    float forward = 0.0f, side = 0.0f, yaw = 0.0f, climb = 0.0f;
};
inline PilotWish WishToward(const GameObject& heli, const Rigidbody& body, const glm::vec3& target,
                            bool landing, float topSpeed) {
    const glm::vec3 p = heli.transform.position();
    const glm::vec3 v = body.velocity();
    const glm::vec3 fwd = heli.transform.forward();
    const glm::vec3 right = heli.transform.rotation() * glm::vec3(1, 0, 0);
    glm::vec3 to = target - p;
    to.y = 0.0f;
    const float dist = glm::length(to);
    const glm::vec3 wanted = dist > 0.01f ? to / dist * std::min(topSpeed, 0.35f * dist) : glm::vec3(0.0f);
    PilotWish w;
    w.forward =
        std::clamp(0.08f * glm::dot(wanted - v, glm::normalize(glm::vec3(fwd.x, 0, fwd.z))), -0.5f, 0.5f);
    w.side =
        std::clamp(0.08f * glm::dot(wanted - v, glm::normalize(glm::vec3(right.x, 0, right.z))), -0.4f, 0.4f);
    const float yawRate = glm::degrees(body.angularVelocity().y);
    const float yawErr = dist > 8.0f && !landing ? WrapDegrees(HeadingOf(to) - HeadingOf(fwd)) : 0.0f;
    w.yaw = yawErr / 30.0f - yawRate / 40.0f;
    w.climb = landing ? -1.5f : std::clamp(0.8f * (target.y - p.y), -3.0f, 3.0f);
    return w;
}

// Where the pilot is in its circuit: on to the next point within 5 units of the last, and landing
// once past the last and slowed down over the pad.
inline void FollowCircuit(const glm::vec3& p, const glm::vec3& v, const std::vector<glm::vec3>& circuit,
                          const glm::vec3& pad, size_t& reached, glm::vec3& target, bool& landing) {
    if (!landing && reached < circuit.size() && glm::distance(p, circuit[reached]) < 5.0f &&
        ++reached < circuit.size())
        target = circuit[reached];
    if (reached == circuit.size() && !landing && glm::length(glm::vec2(v.x, v.z)) < 1.0f &&
        glm::length(glm::vec2(p.x - pad.x, p.z - pad.z)) < 1.5f)
        landing = true;
}

class HelicopterPilot {
public:
    HelicopterPilot(Controls& c, GameObject& heli) : c(c), heli(heli) {}

    // Flies the circuit, then lands at `pad`; gives up after `maxSeconds` of game time.
    FlightLog FlyAndLand(const std::vector<glm::vec3>& circuit, const glm::vec3& pad, double maxSeconds) {
        HelicopterControllerNew& rotor = *heli.GetComponent<HelicopterControllerNew>();
        Rigidbody& body = *heli.GetComponent<Rigidbody>();
        FlightLog log;
        glm::vec3 target = circuit.front();
        bool landing = false;
        double still = 0.0;
        const double start = Time::GameTime();
        while (Time::GameTime() - start < maxSeconds && still < 1.0) {
            const glm::vec3 p = heli.transform.position();
            const glm::vec3 v = body.velocity();
            FollowCircuit(p, v, circuit, pad, log.reached, target, landing);
            const PilotWish wish = WishToward(heli, body, target, landing, 10.0f);
            // The mouse builds pitch and roll up at the controller's sensitivity for as long as it
            // moves: close half of what is missing over a frame as long as the last one.
            const float perUnit = rotor.sensitivity * std::max(Time::UnscaledDeltaTime(), 1.0f / 120.0f);
            c.Look(std::clamp(0.5f * (wish.side - rotor.sidewaysAccel) / perUnit, -3.0f, 3.0f),
                   std::clamp(0.5f * (wish.forward - rotor.forwardAccel) / perUnit, -3.0f, 3.0f));
            // D turns right; let go before pressing (a pad's stick is one axis for both).
            const bool turnRight = wish.yaw > 0.2f, turnLeft = wish.yaw < -0.2f;
            Key(turnRight ? "A" : "D", false);
            Key(turnRight ? "D" : "A", turnRight || turnLeft);
            // Height: the rotor climbs, S pushes down.
            Key("S", v.y > wish.climb);
            c.Frame();
            log.topKmh = std::max(log.topKmh, glm::length(body.velocity()) * 3.6f);
            log.topHeight = std::max(log.topHeight, heli.transform.position().y);
            const glm::vec3 up = heli.transform.rotation() * glm::vec3(0, 1, 0);
            log.worstTilt = std::max(log.worstTilt, glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f))));
            const bool resting = landing && rotor.grounded && glm::length(body.velocity()) < 0.3f;
            still = resting ? still + Time::UnscaledDeltaTime() : 0.0;
        }
        for (const char* k : {"A", "D", "S"})
            Key(k, false);
        c.Look(0.0f, 0.0f);
        c.Frame();
        log.seconds = Time::GameTime() - start;
        log.landed = still >= 1.0;
        return log;
    }

    static float Flat(const glm::vec3& a, const glm::vec3& b) {
        return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
    }

private:
    void Key(const std::string& key, bool on) {
        bool& was = held[key];
        if (was != on)
            c.Hold(key, was = on);
    }
    Controls& c;
    GameObject& heli;
    std::map<std::string, bool> held;
};

} // namespace dz::test

// The weapon sway components on a holder at (0.1, -0.2, 0.3), driven by scripted axes at 1/64 s
// frames: where each settles for a steady input (hand-worked below), and the first frame's step.

#include "tests/game/weapons/WeaponWorld.h"

#include "engine/math/Interpolation.h"
#include "engine/math/Rotation.h"
#include "game/weapons/WeaponSway.h"

#include <functional>

namespace dz::test {
namespace {

const glm::vec3 kRest{0.1f, -0.2f, 0.3f};

float DegreesBetween(glm::quat a, glm::quat b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

struct SwayCase {
    const char* what;
    std::function<void(GameObject&)> add;
    float mouseX, mouseY, horizontal;
    bool aim;
    glm::vec3 position; // where it settles
    glm::quat rotation;
};

struct WeaponSway : WeaponWorld {
    GameObject* holder = nullptr;
    void Make(const std::function<void(GameObject&)>& add) {
        holder = &world.CreateObject("Holder");
        holder->transform.SetLocalPosition(kRest);
        add(*holder);
    }
    void Input(float mouseX, float mouseY, float horizontal, bool aim) {
        script.SetAxis("Mouse X", mouseX);
        script.SetAxis("Mouse Y", mouseY);
        script.SetAxis("Horizontal", horizontal);
        if (aim)
            script.Hold("Fire2");
        else
            script.Release("Fire2");
    }
};

// The look tilt eases toward (0, a, a) and then toward (b, 0, 0) in the same frame, each by
// f = dt × smooth = 0.0625: with b = 0 the two settle on the way to (0, a, a) at s where
// s = (s + f(1 − s))(1 − f), s = (1 − f)/(2 − f) = 0.48387.
const float kTiltShare = 0.9375f / 1.9375f;

TEST_F(WeaponSway, EachSettlesWhereItsInputSends) {
    auto tilt = [](bool on) {
        return [on](GameObject& o) {
            auto* c = o.AddComponent<TiltWeapon2New>();
            c->on = on;
        };
    };
    auto sideways = [](GameObject& o) { o.AddComponent<TiltWeaponSidewaysNew>(); };
    auto delay = [](GameObject& o) { o.AddComponent<WeaponOnDelay>(); };
    auto delay2 = [](GameObject& o) {
        auto* c = o.AddComponent<WeaponOnDelay2>();
        c->amount = 2;
        c->maxAmount = 0.03f;
        c->smooth = 3;
        c->tiltAngle = 4;
        c->on = true;
    };
    const glm::quat none(1, 0, 0, 0);
    const SwayCase cases[] = {
        {"tilt, on", tilt(true), 1, 0, 0, false, kRest,
         SlerpUnclamped(none, EulerToQuat({0, -5, -5}), kTiltShare)},
        // Pitch only: the second ease has the last word, toward (b, 0, 0) with b = 5 · 0.6, against
        // the first's pull back to no rotation: s = s (1 − f)² + f, s = 1 / (2 − f).
        {"tilt, pitch", tilt(true), 0, 0.6f, 0, false, kRest,
         SlerpUnclamped(none, EulerToQuat({3, 0, 0}), 1.0f / 1.9375f)},
        {"tilt, off", tilt(false), 1, 1, 0, false, kRest, none},
        {"sideways, strafing right", sideways, 0, 0, 1, false, kRest, EulerToQuat({0, 0, -5})},
        {"sideways, strafing left half", sideways, 0, 0, -0.5f, false, kRest, EulerToQuat({0, 0, 2.5f})},
        {"sideways, aimed", sideways, 0, 0, 1, true, kRest, none},
        // Hip: trail 0.05 a unit, at most 0.05; the turn is half of 4 a unit, at most half of 10.
        {"delay, hip", delay, 1, 0, 0, false, kRest + glm::vec3(-0.05f, 0, 0), EulerToQuat({0, 2, 0})},
        {"delay, aimed", delay, 0.5f, 1, 0, true, kRest + glm::vec3(-0.01f, -0.02f, 0),
         EulerToQuat({0, 1, 0})},
        {"delay, fast flick", delay, 10, 0, 0, false, kRest + glm::vec3(-0.05f, 0, 0),
         EulerToQuat({0, 5, 0})},
        // The second kind scales the trail by the frame time (2 · 0.5 / 64) and does not limit the turn.
        {"delay2, slow", delay2, 0.5f, 0, 0, false, kRest + glm::vec3(-0.015625f, 0, 0),
         EulerToQuat({0, 1, 0})},
        {"delay2, fast flick", delay2, 10, -10, 0, false, kRest + glm::vec3(-0.03f, 0.03f, 0),
         EulerToQuat({0, 20, 0})},
    };
    for (const SwayCase& c : cases) {
        Make(c.add);
        Input(c.mouseX, c.mouseY, c.horizontal, c.aim);
        if (std::string(c.what) == "tilt, off")
            holder->transform.SetLocalRotation(EulerToQuat({4, 4, 4}));
        Frames(640);
        EXPECT_NEAR(glm::length(holder->transform.localPosition() - c.position), 0.0f, 1e-4f) << c.what;
        EXPECT_LT(DegreesBetween(holder->transform.localRotation(), c.rotation), 0.05f) << c.what;
        world.Destroy(*holder);
        Frame();
    }
}

TEST_F(WeaponSway, TheFirstFramesStepIsTheEaseFactorOfTheWay) {
    // From rest, one frame of "Mouse X" 1 on the look tilt: f (1 − f) of the way to (0, −5, −5).
    Make([](GameObject& o) { o.AddComponent<TiltWeapon2New>()->on = true; });
    Input(1, 0, 0, false);
    Frames(2); // first activation, then the first frame with the input
    const glm::quat none(1, 0, 0, 0);
    const float f = 0.0625f;
    const glm::quat one = SlerpUnclamped(none, EulerToQuat({0, -5, -5}), f * (1 - f));
    const glm::quat two = SlerpUnclamped(one, EulerToQuat({0, -5, -5}), f);
    EXPECT_LT(DegreesBetween(holder->transform.localRotation(), SlerpUnclamped(two, none, f)), 0.01f);

    // The trail overwrites its amounts by the aim each frame; the second kind keeps the scene's.
    GameObject& other = world.CreateObject("Other");
    auto* d1 = other.AddComponent<WeaponOnDelay>();
    auto* d2 = other.AddComponent<WeaponOnDelay2>();
    d2->amount = 0.7f;
    d2->maxAmount = 0.2f;
    Input(0, 0, 0, true);
    Frames(2);
    EXPECT_EQ(d1->amount, 0.02f);
    EXPECT_EQ(d1->maxAmount, 0.02f);
    Input(0, 0, 0, false);
    Frame();
    EXPECT_EQ(d1->maxAmount, 0.05f);
    EXPECT_EQ(d2->amount, 0.7f);
    EXPECT_EQ(d2->maxAmount, 0.2f);
}

} // namespace
} // namespace dz::test

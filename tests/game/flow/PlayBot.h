#pragma once
// A player for tests: it looks at the world as a player looks at the screen (where the view
// points, where the car, the helicopter and the soldiers stand, whether the use prompt shows) and
// answers with input only, through a Controls that turns "look", "hold a key" and "next frame"
// into whatever device the test drives: the runner's scripted input, or X events, a virtual pad
// and finger events in a real window. It walks, turns, aims, shoots, gets in and out, drives and
// flies the way the controls allow; it never sets a field.

#include "engine/agents/SoldierHealth.h"
#include "engine/core/World.h"
#include "engine/render/RenderComponents.h"
#include "engine/vehicles/RaycastCar.h"
#include "game/flow/HUDManager.h"
#include "game/flow/LevelManager.h"
#include "game/vehicles/UseVehicleNew2.h"
#include "game/weapons/WeaponsPlayer.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace dz::test {

// One device's way of giving the game a player's input.
struct Controls {
    virtual ~Controls() = default;
    virtual World& GetWorld() = 0;
    // Turns the view for the next frame, in the look axes' units ("Mouse X" right, "Mouse Y" up).
    virtual void Look(float x, float y) = 0;
    // Holds or lets go of a control by its key name: "W", "E", "R", "Mouse0", "Escape".
    virtual void Hold(const std::string& key, bool held) = 0;
    // Runs one frame.
    virtual void Frame() = 0;
};

inline float HeadingOf(const glm::vec3& v) {
    return glm::degrees(std::atan2(v.x, v.z));
}
inline float PitchOf(const glm::vec3& v) {
    return glm::degrees(std::asin(std::clamp(v.y / std::max(glm::length(v), 1e-6f), -1.0f, 1.0f)));
}
inline float WrapDegrees(float d) {
    return std::remainder(d, 360.0f);
}

class PlayBot {
public:
    explicit PlayBot(Controls& c) : c(c) {}

    World& W() { return c.GetWorld(); }
    GameObject* Player() { return W().FindWithTag("Player"); }
    Transform* Eye() {
        Camera* cam = Camera::Main(W());
        return cam ? &cam->transform() : nullptr;
    }
    bool ShowsUsePrompt() {
        Ref<HUDManager> hud = W().FindComponent<HUDManager>();
        return hud && hud->ShowInfo;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            c.Frame();
    }
    void Tap(const std::string& key, int frames = 3) {
        c.Hold(key, true);
        Frames(frames);
        c.Hold(key, false);
        Frames(2);
    }

    // One frame of turning the view toward a heading and pitch; the error left, in degrees.
    float TurnToward(float heading, float pitch) {
        Transform* eye = Eye();
        if (!eye)
            return 1e9f;
        const glm::vec3 f = eye->forward();
        const float dh = WrapDegrees(heading - HeadingOf(f));
        const float dp = pitch - PitchOf(f);
        c.Look(std::clamp(dh * lookGain, -maxLook, maxLook), std::clamp(dp * lookGain, -maxLook, maxLook));
        c.Frame();
        return std::max(std::fabs(dh), std::fabs(dp));
    }
    // Turns until the view points at `point` within `tolerance` degrees.
    bool AimAt(const glm::vec3& point, float tolerance, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            Transform* eye = Eye();
            if (!eye)
                return false;
            const glm::vec3 d = point - eye->position();
            if (TurnToward(HeadingOf(d), PitchOf(d)) < tolerance)
                return true;
        }
        return false;
    }
    // Walks (W held, the view steering) until the player stands within `radius` of `xz`.
    bool WalkTo(const glm::vec2& xz, float radius, int maxFrames) {
        bool walking = false;
        bool there = false;
        for (int i = 0; i < maxFrames && !there; ++i) {
            GameObject* p = Player();
            if (!p)
                break;
            const glm::vec3 at = p->transform.position();
            const glm::vec3 d{xz.x - at.x, 0.0f, xz.y - at.z};
            there = glm::length(d) < radius;
            const bool go =
                !there && std::fabs(WrapDegrees(HeadingOf(d) - HeadingOf(Eye()->forward()))) < 35.0f;
            if (go != walking)
                c.Hold("W", walking = go);
            TurnToward(HeadingOf(d), 0.0f);
        }
        if (walking)
            c.Hold("W", false);
        Frames(20); // come to a stop
        return there;
    }
    // Steps frames until the view has stopped turning (an axis eases back to rest over a few
    // frames after its stick is let go), at most `maxFrames`.
    void SettleView(int maxFrames) {
        Transform* eye = Eye();
        if (!eye)
            return;
        glm::vec3 last = eye->forward();
        for (int i = 0, still = 0; i < maxFrames && still < 2; ++i) {
            c.Frame();
            if (!(eye = Eye()))
                return;
            const glm::vec3 now = eye->forward();
            still = glm::dot(now, last) > 0.9999999f ? still + 1 : 0;
            last = now;
        }
    }
    // Looks down bit by bit until the use prompt shows, lets the view settle (a pad's stick is
    // read a frame late, and a long frame turns it far), and presses E while the prompt still
    // shows; past it, it looks back up in smaller steps.
    bool UseWhatIsAhead(int maxFrames) {
        float step = -0.3f;
        for (int i = 0; i < maxFrames; ++i) {
            if (ShowsUsePrompt()) {
                c.Look(0.0f, 0.0f);
                SettleView(60);
                if (ShowsUsePrompt()) {
                    // One frame: a vehicle takes E held past 0.4 s after entry as the way out, and
                    // three of a slow machine's frames are longer than that.
                    Tap("E", 1);
                    return true;
                }
                step = -step * 0.5f; // turned past it: back the other way, slower
                if (std::fabs(step) < 0.02f)
                    step = std::copysign(0.02f, step);
            }
            c.Look(0.0f, step);
            c.Frame();
        }
        c.Look(0.0f, 0.0f);
        return false;
    }
    // Shoots a soldier until it is dead: aims at its chest, fires while on target, reloads when
    // the magazine is empty.
    // (A dead soldier's object may go while this runs: it is held by a Ref.)
    bool ShootDead(SoldierHealth& target, int maxFrames) {
        Ref<SoldierHealth> soldier(&target);
        bool firing = false;
        for (int i = 0; i < maxFrames && soldier && !soldier->dead; ++i) {
            Transform* eye = Eye();
            if (!eye)
                break;
            const glm::vec3 chest = soldier->transform().position() + glm::vec3(0.0f, 1.25f, 0.0f);
            const glm::vec3 d = chest - eye->position();
            const float err = TurnToward(HeadingOf(d), PitchOf(d));
            const WeaponsPlayer* weapons = W().FindComponent<WeaponsPlayer>(true).Get();
            if (weapons && weapons->bullets == 0) {
                if (firing)
                    c.Hold("Mouse0", firing = false);
                Tap("R");
                continue;
            }
            const bool onTarget = err < 1.0f;
            if (onTarget != firing)
                c.Hold("Mouse0", firing = onTarget);
        }
        if (firing)
            c.Hold("Mouse0", false);
        c.Frame();
        return !soldier || soldier->dead;
    }

    float lookGain = 0.12f; // look units per degree of error
    float maxLook = 2.0f;

private:
    Controls& c;
};

} // namespace dz::test

#pragma once
// A player for tests: it looks at the world as a player looks at the screen (where the view
// points, where the car, the helicopter and the soldiers stand, whether the use prompt shows) and
// answers with input only, through a Controls that turns "look", "hold a key" and "next frame"
// into whatever device the test drives: the runner's scripted input, or X events, a virtual pad
// and finger events in a real window. It walks, turns, aims, shoots, gets in and out, drives and
// flies the way the controls allow; it never sets a field.

#include "engine/agents/SoldierHealth.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/vehicles/RaycastCar.h"
#include "game/flow/HUDManager.h"
#include "game/flow/LevelManager.h"
#include "game/vehicles/UseHelicopterScript.h"
#include "game/vehicles/UseVehicleNew2.h"
#include "game/vehicles/UseVehicleScriptNew.h"
#include "game/weapons/ScriptWeapon.h"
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
    // Holds or lets go of a control by its key name: "W", "A", "D" (walk, step left, right), "E",
    // "R", "Mouse0" (fire), "Mouse1" (down the sights), "Escape".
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
    // Whether the crosshair rests on `thing` (or a part of it) within the use reach: the prompt
    // shows for any vehicle that close, not only the one wanted.
    bool Aims(const GameObject& thing) {
        Ref<UseVehicleScriptNew> use = W().FindComponent<UseVehicleScriptNew>();
        if (!use)
            return false;
        RaycastHit hit;
        const Transform& ray = use->transform();
        if (!Physics::Raycast(ray.position(), ray.forward(), &hit, use->maxRayDistance, use->layerMask))
            return false;
        for (const GameObject* o = hit.gameObject.Get(); o; o = o->parent())
            if (o == &thing)
                return true;
        return false;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            c.Frame();
    }
    void Hold(const std::string& key, bool held) { c.Hold(key, held); }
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
    // Looks down bit by bit until the use prompt shows (on `vehicle`, when given), lets the view
    // settle (a pad's stick is read a frame late, and a long frame turns it far), and presses E
    // while the prompt still shows there; past it, it looks back up in smaller steps. A view
    // carried past the vehicle to the player's feet sweeps back up, slower.
    bool UseWhatIsAhead(int maxFrames, const GameObject* vehicle = nullptr) {
        float step = -0.3f;
        auto ready = [&] { return ShowsUsePrompt() && (!vehicle || Aims(*vehicle)); };
        auto turnBack = [&step] { step = std::copysign(std::max(std::fabs(step) * 0.5f, 0.02f), -step); };
        for (int i = 0; i < maxFrames; ++i) {
            if (Transform* eye = Eye();
                eye && (step < 0.0f ? PitchOf(eye->forward()) < -80.0f : PitchOf(eye->forward()) > 20.0f))
                turnBack();
            if (ShowsUsePrompt()) {
                c.Look(0.0f, 0.0f);
                SettleView(60);
                if (ready()) {
                    // One frame: a vehicle takes E held past 0.4 s after entry as the way out, and
                    // three of a slow machine's frames are longer than that.
                    Tap("E", 1);
                    return true;
                }
                turnBack(); // turned past it
            }
            c.Look(0.0f, step);
            c.Frame();
        }
        c.Look(0.0f, 0.0f);
        return false;
    }
    // The middle of a soldier's body part (its hit box), or of its chest while that cannot be
    // found.
    static glm::vec3 PartOf(SoldierHealth& soldier, const char* part) {
        if (GameObject* o = soldier.gameObject().FindDescendant(part))
            if (Ref<Collider> box = o->GetComponent<Collider>())
                return box->bounds().Center();
        return soldier.transform().position() + glm::vec3(0.0f, 1.25f, 0.0f);
    }
    // Where to aim: the head (a hit there counts four times) where the gun's scatter is about
    // the head's size, the chest further off, where a shot at the head would mostly miss.
    glm::vec3 AimPointOf(SoldierHealth& soldier) {
        const glm::vec3 head = PartOf(soldier, "Figure/Hips/Spine/Head");
        Transform* eye = Eye();
        const float distance = eye ? glm::distance(head, eye->position()) : 0.0f;
        return distance < headShotRange ? head : PartOf(soldier, "Figure/Hips/Spine");
    }
    // The living soldier nearest the player, or null.
    SoldierHealth* NearestSoldier() {
        GameObject* p = Player();
        if (!p)
            return nullptr;
        std::vector<SoldierHealth*> soldiers;
        W().FindComponents<SoldierHealth>(soldiers);
        SoldierHealth* best = nullptr;
        float bestDistance = 1e9f;
        for (SoldierHealth* s : soldiers) {
            const float d = glm::distance(s->transform().position(), p->transform.position());
            if (!s->dead && d < bestDistance)
                best = s, bestDistance = d;
        }
        return best;
    }
    // Shoots a soldier until it is dead, as a careful player does: looking down the sights,
    // stepping from side to side a second each way (a moving target is much harder to hit),
    // one burst at a time once the crosshair has closed again (a trigger held through the kick
    // sends the later rounds wide), at the head when near, the chest further off; reloading
    // when the magazine is empty.
    // (A dead soldier's object may go while this runs: it is held by a Ref.)
    bool ShootDead(SoldierHealth& target, int maxFrames) {
        Ref<SoldierHealth> soldier(&target);
        c.Hold("Mouse1", true);
        const char* side = nullptr;
        double sideUntil = -1.0;
        for (int i = 0; i < maxFrames && soldier && !soldier->dead; ++i) {
            if (Time::GameTime() >= sideUntil) {
                if (side)
                    c.Hold(side, false);
                side = side && side[0] == 'D' ? "A" : "D";
                c.Hold(side, true);
                sideUntil = Time::GameTime() + 1.0;
            }
            Transform* eye = Eye();
            if (!eye)
                break;
            const glm::vec3 d = AimPointOf(*soldier) - eye->position();
            const float err = TurnToward(HeadingOf(d), PitchOf(d));
            const WeaponsPlayer* weapons = W().FindComponent<WeaponsPlayer>(true).Get();
            if (weapons && weapons->bullets == 0) {
                Tap("R");
                continue;
            }
            const ScriptWeapon* gun = W().FindComponent<ScriptWeapon>().Get();
            const bool settled = !gun || gun->CurrentSpread() <= 0.0101f;
            // Within the part's half width, but not finer than the view can be turned.
            const float tolerance = std::max(0.25f, glm::degrees(std::atan(0.07f / glm::length(d))));
            if (settled && err < tolerance)
                Tap("Mouse0", 1);
        }
        if (side)
            c.Hold(side, false);
        c.Hold("Mouse1", false);
        c.Frame();
        return !soldier || soldier->dead;
    }

    float headShotRange = 18.0f; // m
    float lookGain = 0.12f;      // look units per degree of error
    float maxLook = 2.0f;

private:
    Controls& c;
};

} // namespace dz::test

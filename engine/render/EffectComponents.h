#pragma once
// Particle systems and line renderers as components.

#include "engine/core/Component.h"
#include "engine/render/LiveList.h"
#include "engine/render/Particles.h"

#include <glm/vec3.hpp>
#include <vector>

namespace dz {

// A billboard emitter built from a preset with a few overrides. Particles move in world space,
// so moving or detaching the emitter leaves the live ones where they are.
class ParticleSystem : public Component {
public:
    ParticlePreset preset = ParticlePreset::Smoke;
    bool playOnAwake = true;
    int looping = -1;   // -1 as the preset says, 0 once, 1 repeat
    float rate = -1.0f; // particles per second; negative: the preset's
    int burst = -1;     // particles at each cycle start; negative: the preset's
    int maxParticles = 100;
    float sizeScale = 1.0f;
    float speedScale = 1.0f;
    float lifetimeScale = 1.0f;
    Color tint{1.0f, 1.0f, 1.0f, 1.0f};
    bool destroyWhenDone = false; // removes its object once it has played and nothing is left
    // With preset Custom the emitter takes these instead of a preset's (then the scales, the tint,
    // rate, burst and looping above apply as usual; looping -1 means repeat).
    float duration = 1.0f;                        // s of emission a cycle
    float lifetimeMin = 1.0f, lifetimeMax = 2.0f; // s
    float speedMin = 0.5f, speedMax = 1.0f;       // m/s along the emission direction
    float coneAngle = 25.0f;                      // degrees around +z; 180 = every direction
    float shapeRadius = 0.0f;                     // m: particles start within this sphere
    float sizeStart = 0.3f, sizeEnd = 0.6f;       // m across, over each particle's life
    Color colorStart{1.0f, 1.0f, 1.0f, 1.0f}, colorEnd{1.0f, 1.0f, 1.0f, 0.0f};
    glm::vec3 gravity{0.0f}; // m/s², world space
    float drag = 0.0f;       // per second
    bool additive = false;   // adds light (flashes, sparks) rather than blending (smoke, dust)
    float stretch = 0.0f;    // s of motion each quad is stretched along (sparks)

    static void Reflect(TypeBuilder<ParticleSystem>& t);

    // These act on the emitters of the children too, as effect hierarchies expect.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true); // stops emitting; live particles fade out
    void Clear(bool withChildren = true);
    void Emit(int count);
    bool isPlaying() const { return emitter.IsEmitting(); }
    bool IsAlive() const { return emitter.IsAlive(); }
    int particleCount() const { return emitter.ParticleCount(); }
    const ParticleEmitter& Emitter() const { return emitter; }
    // Rebuilds the emitter's settings from the fields (after changing them at run time).
    void ApplySettings();

    void OnEnable() override;
    void OnDisable() override;
    ~ParticleSystem() override;

    // Called by the render system each frame.
    void Simulate(float dt);
    // Message receivers: "Play" and "Stop" (with the children).
    void PlayMessage() { Play(true); }
    void StopMessage() { Stop(true); }

    LiveSlot liveSlot;

private:
    ParticleEmitter emitter{ParticleSettings{}, 1};
    bool configured = false;
    bool everPlayed = false;
};

class LineRenderer : public Component {
public:
    std::vector<glm::vec3> positions;
    bool useWorldSpace = true; // else positions are in the object's local space
    float startWidth = 0.05f, endWidth = 0.05f;
    Color startColor{1.0f, 0.0f, 0.0f, 1.0f}, endColor{1.0f, 0.0f, 0.0f, 1.0f};
    bool additive = false;

    static void Reflect(TypeBuilder<LineRenderer>& t);

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n);
    void SetPosition(int index, const glm::vec3& p); // out of range: logged, ignored

    void OnEnable() override;
    void OnDisable() override;
    ~LineRenderer() override;

    // Refreshes the strip from the fields and the transform; called by the render system.
    const LineStrip& Strip();

    LiveSlot liveSlot;

private:
    LineStrip strip;
};

} // namespace dz

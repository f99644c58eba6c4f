#pragma once
// Billboard particle emitters simulated on the CPU into a fixed pool (no allocation after
// creation). Their random numbers come from the emitter's own generator, never the game's, so
// effects cannot change the course of a seeded run.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dz {

// Custom: every setting comes from data (ParticleSystem's settings fields) rather than a preset.
enum class ParticlePreset : uint8_t { Smoke, Sparks, Dust, Fire, Explosion, Custom };
bool ParseParticlePreset(const std::string& name, ParticlePreset& out);

struct ParticleSettings {
    float duration = 1.0f; // seconds of emission per cycle
    bool looping = true;   // start a new cycle after duration
    bool playOnStart = true;
    float rate = 10.0f;                           // particles per second while emitting
    int burst = 0;                                // particles emitted at once when a cycle starts
    int maxParticles = 100;                       // pool size; emission beyond it is dropped
    float lifetimeMin = 1.0f, lifetimeMax = 2.0f; // seconds
    float speedMin = 0.5f, speedMax = 1.0f;       // m/s along the emission direction
    float coneAngle = 25.0f;                      // degrees around the emitter's +z; 180 = all directions
    float shapeRadius = 0.0f;                     // particles start within this sphere around the emitter, m
    float sizeStart = 0.3f, sizeEnd = 0.6f;       // metres across
    glm::vec4 colourStart{1.0f}, colourEnd{1.0f, 1.0f, 1.0f, 0.0f};
    glm::vec3 gravity{0.0f}; // m/s², world space
    float drag = 0.0f;       // per second; velocity × (1 − drag·dt)
    bool additive = false;   // add light (fire, sparks) rather than blend (smoke, dust)
    float stretch = 0.0f;    // seconds of motion the quad is stretched along (sparks)

    static ParticleSettings Preset(ParticlePreset preset);
};

struct Particle {
    glm::vec3 position;
    glm::vec3 velocity;
    float age;
    float lifetime;
};

class ParticleEmitter {
public:
    explicit ParticleEmitter(const ParticleSettings& settings = {}, uint32_t seed = 1);

    const ParticleSettings& Settings() const { return settings; }
    // Changing the pool size reallocates; do it outside per-frame paths.
    void SetSettings(const ParticleSettings& s);

    void Play();                   // starts (or restarts) emitting
    void Stop(bool clear = false); // stops emitting; live particles fade unless cleared
    void Emit(int count);          // emits now, whether playing or not
    bool IsEmitting() const { return emitting; }
    bool IsAlive() const { return emitting || count > 0; } // still has something to show
    int ParticleCount() const { return count; }

    // Advances by dt seconds; emitterWorld places new particles (they then move in world space).
    void Update(float dt, const glm::mat4& emitterWorld);
    void SetTransform(const glm::mat4& emitterWorld) { world = emitterWorld; }

    std::span<const Particle> Live() const { return {pool.data(), static_cast<size_t>(count)}; }
    glm::vec4 ColourAt(const Particle& p) const;
    float SizeAt(const Particle& p) const;

private:
    void Spawn();
    float Random(); // 0..1

    ParticleSettings settings;
    std::vector<Particle> pool;
    int count = 0;
    bool emitting = false;
    bool started = false;
    float cycleTime = 0.0f;
    float emitDebt = 0.0f;
    uint32_t rng;
    glm::mat4 world{1.0f};
};

// A polyline drawn as a camera-facing ribbon, width blending from start to end (laser, tracers,
// cables).
struct LineStrip {
    std::vector<glm::vec3> points;
    bool worldSpace = true; // else the points are in `transform`'s space
    glm::mat4 transform{1.0f};
    float startWidth = 0.05f, endWidth = 0.05f; // metres
    glm::vec4 startColour{1.0f}, endColour{1.0f};
    bool additive = false;
};

} // namespace dz

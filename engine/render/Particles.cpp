/*
 * Simulates billboard particles in a pool whose first count slots are the live ones: Spawn appends
 * there and Update fills the gap of a dead particle from the end. Settings, from a preset or from
 * data, pass through SetSettings, which bounds them and sizes the pool, and Play arms a new cycle.
 * Each Update ages and moves the existing particles before it emits, so new ones first move on the
 * following call. Colour and size are not stored but worked out from age when asked for.
 */
#include "engine/render/Particles.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace dz {

// Matching is exact and case-sensitive, and out is left untouched when the name is unknown.
bool ParseParticlePreset(const std::string& name, ParticlePreset& out) {
    static const std::array<std::pair<const char*, ParticlePreset>, 6> names = {
        {{"smoke", ParticlePreset::Smoke},
         {"sparks", ParticlePreset::Sparks},
         {"dust", ParticlePreset::Dust},
         {"fire", ParticlePreset::Fire},
         {"explosion", ParticlePreset::Explosion},
         {"custom", ParticlePreset::Custom}}};
    for (const auto& [n, p] : names) {
        if (name == n) {
            out = p;
            return true;
        }
    }
    return false;
}

// Each case sets only what differs from the defaults in ParticleSettings, so changing a default
// also changes the presets that leave it alone. None sets maxParticles, so the default of 100 must
// hold them: smoke needs at most about 12 × 3.5 = 42.
ParticleSettings ParticleSettings::Preset(ParticlePreset preset) {
    ParticleSettings s;
    switch (preset) {
    case ParticlePreset::Smoke:
        s.rate = 12;
        s.lifetimeMin = 2.0f;
        s.lifetimeMax = 3.5f;
        s.speedMin = 0.3f;
        s.speedMax = 0.8f;
        s.coneAngle = 20;
        s.sizeStart = 0.4f;
        s.sizeEnd = 1.6f;
        s.colourStart = {0.55f, 0.55f, 0.55f, 0.6f};
        s.colourEnd = {0.7f, 0.7f, 0.7f, 0.0f};
        s.gravity = {0, 0.3f, 0};
        s.drag = 0.3f;
        break;
    case ParticlePreset::Sparks:
        // A one-shot effect: with rate 0 all 30 particles come from the burst in the first Update.
        // Emission ends after 0.1 s, but the sparks live on for up to 0.6 s.
        s.looping = false;
        s.duration = 0.1f;
        s.rate = 0;
        s.burst = 30;
        s.lifetimeMin = 0.2f;
        s.lifetimeMax = 0.6f;
        s.speedMin = 3;
        s.speedMax = 8;
        s.coneAngle = 60;
        s.sizeStart = 0.05f;
        s.sizeEnd = 0.02f;
        s.colourStart = {1.0f, 0.85f, 0.4f, 1.0f};
        s.colourEnd = {1.0f, 0.4f, 0.1f, 0.0f};
        s.gravity = {0, -9.8f, 0};
        s.additive = true;
        s.stretch = 0.03f;
        break;
    case ParticlePreset::Dust:
        s.rate = 20;
        s.lifetimeMin = 1.0f;
        s.lifetimeMax = 2.0f;
        s.speedMin = 0.5f;
        s.speedMax = 1.5f;
        s.coneAngle = 70;
        s.shapeRadius = 0.3f;
        s.sizeStart = 0.3f;
        s.sizeEnd = 1.0f;
        s.colourStart = {0.6f, 0.5f, 0.38f, 0.5f};
        s.colourEnd = {0.6f, 0.5f, 0.38f, 0.0f};
        s.gravity = {0, -0.5f, 0};
        s.drag = 1.0f;
        break;
    case ParticlePreset::Fire:
        s.rate = 40;
        s.lifetimeMin = 0.4f;
        s.lifetimeMax = 0.9f;
        s.speedMin = 0.5f;
        s.speedMax = 1.2f;
        s.coneAngle = 15;
        s.shapeRadius = 0.2f;
        s.sizeStart = 0.5f;
        s.sizeEnd = 0.1f;
        s.colourStart = {1.0f, 0.7f, 0.2f, 0.9f};
        s.colourEnd = {0.8f, 0.15f, 0.05f, 0.0f};
        s.gravity = {0, 1.5f, 0};
        s.additive = true;
        break;
    case ParticlePreset::Explosion:
        s.looping = false;
        s.duration = 0.2f;
        s.rate = 0;
        s.burst = 60;
        s.lifetimeMin = 0.5f;
        s.lifetimeMax = 1.2f;
        s.speedMin = 2;
        s.speedMax = 9;
        s.coneAngle = 180;
        s.shapeRadius = 0.5f;
        s.sizeStart = 1.0f;
        s.sizeEnd = 2.5f;
        s.colourStart = {1.0f, 0.75f, 0.3f, 1.0f};
        s.colourEnd = {0.3f, 0.1f, 0.05f, 0.0f};
        s.gravity = {0, 1.0f, 0};
        s.drag = 2.0f;
        s.additive = true;
        break;
    case ParticlePreset::Custom:
        break; // the plain settings; the component fills them from data
    }
    return s;
}

// A zero seed is replaced because xorshift never leaves the state 0, and every random number would
// then be 0.
ParticleEmitter::ParticleEmitter(const ParticleSettings& s, uint32_t seed) : rng(seed == 0 ? 1u : seed) {
    SetSettings(s);
    if (settings.playOnStart) {
        Play();
    }
}

void ParticleEmitter::SetSettings(const ParticleSettings& s) {
    settings = s;
    settings.maxParticles = std::clamp(settings.maxParticles, 0, 100000);
    // The minimum is raised first and the maximum then follows it: 3 and 2 become 3 and 3, 0 and 0
    // become 0.01 and 0.01. This keeps zero out of the division by lifetime in ColourAt and
    // SizeAt.
    settings.lifetimeMin = std::max(settings.lifetimeMin, 0.01f);
    settings.lifetimeMax = std::max(settings.lifetimeMax, settings.lifetimeMin);
    pool.resize(static_cast<size_t>(settings.maxParticles));
    // Shrinking the pool drops the particles at its end, so count must shrink too or Live() would
    // reach past the pool.
    count = std::min(count, settings.maxParticles);
}

// Live particles are kept. Clearing started makes the next Update emit the burst again.
void ParticleEmitter::Play() {
    emitting = true;
    started = false;
    cycleTime = 0;
    emitDebt = 0;
}

// Without clear, Update goes on ageing and moving the remaining particles, since it does that
// before it looks at emitting.
void ParticleEmitter::Stop(bool clear) {
    emitting = false;
    if (clear) {
        count = 0;
    }
}

float ParticleEmitter::Random() {
    // xorshift32: cheap and good enough for looks.
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    // The upper 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and 1 is
    // never returned.
    return static_cast<float>(rng >> 8) * (1.0f / 16777216.0f);
}

// A full pool drops the particle silently. The random draws come from one sequence, so adding or
// removing one changes later particles for the same seed.
void ParticleEmitter::Spawn() {
    if (count >= static_cast<int>(pool.size())) {
        return;
    }
    Particle& p = pool[static_cast<size_t>(count++)];
    // A direction within the cone around +z, uniform over the cap.
    const float cosMax = std::cos(glm::radians(std::clamp(settings.coneAngle, 0.0f, 180.0f)));
    // Equal steps in height cover equal areas of a sphere, so a uniform z gives a uniform spread,
    // where a uniform angle would crowd the axis. For a 60 degree cone cosMax is 0.5 and a draw of
    // 0.5 gives z = 0.75. The max below keeps rounding from passing a negative number to sqrt.
    const float z = 1.0f - Random() * (1.0f - cosMax);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float a = Random() * glm::two_pi<float>();
    const glm::vec3 localDir(r * std::cos(a), r * std::sin(a), z);
    glm::vec3 offset(0.0f);
    if (settings.shapeRadius > 0) {
        offset = glm::vec3(Random() - 0.5f, Random() - 0.5f, Random() - 0.5f) * (2.0f * settings.shapeRadius);
    }
    const float speed = settings.speedMin + (settings.speedMax - settings.speedMin) * Random();
    // The w of 0 keeps the emitter's position out of the direction, while the offset uses 1 to
    // include it. Normalising afterwards stops a scaled emitter from changing the speed; a
    // direction collapsed to nearly nothing falls back to +z.
    glm::vec3 dir = glm::vec3(world * glm::vec4(localDir, 0.0f));
    const float len = glm::length(dir);
    dir = len > 1e-6f ? dir / len : glm::vec3(0, 0, 1);
    p.position = glm::vec3(world * glm::vec4(offset, 1.0f));
    p.velocity = dir * speed;
    p.age = 0;
    p.lifetime = settings.lifetimeMin + (settings.lifetimeMax - settings.lifetimeMin) * Random();
}

// Uses the transform last stored by Update or SetTransform, so set that first. Zero or a negative
// n does nothing.
void ParticleEmitter::Emit(int n) {
    for (int k = 0; k < n; ++k) {
        Spawn();
    }
}

void ParticleEmitter::Update(float dt, const glm::mat4& emitterWorld) {
    // Stored before the dt test, so a paused frame still updates the place where Emit puts
    // particles.
    world = emitterWorld;
    // The negated test catches NaN along with zero and negative steps.
    if (!(dt > 0.0f) || !std::isfinite(dt)) {
        return;
    }
    // Age and move; dead particles are swapped out (order does not matter for billboards).
    const float dragFactor = std::max(0.0f, 1.0f - settings.drag * dt);
    for (int i = 0; i < count;) {
        Particle& p = pool[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The index stays put because the particle moved in has not been aged yet. With five
            // live and slot 1 dead, slot 4 is copied to slot 1, count becomes 4 and slot 1 is
            // handled again.
            p = pool[static_cast<size_t>(--count)];
            continue;
        }
        // Velocity changes before position, so the step uses the new speed. The factor is held at
        // 0 or more: drag 2 with dt 0.6 would give -0.2 and throw the particle backwards.
        p.velocity = (p.velocity + settings.gravity * dt) * dragFactor;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!emitting) {
        return;
    }
    if (!started) {
        started = true;
        Emit(settings.burst);
    }
    // The fraction is carried over so that low rates work at any frame rate. At 12 per second and
    // dt 0.05 the debt is 0.6, which emits none, then 1.2, which emits one and leaves 0.2.
    emitDebt += settings.rate * dt;
    const int n = static_cast<int>(emitDebt);
    emitDebt -= static_cast<float>(n);
    Emit(n);
    cycleTime += dt;
    if (cycleTime >= settings.duration) {
        if (settings.looping) {
            // The overshoot is kept, so cycles do not drift: 1.02 s into a 1 s cycle restarts at
            // 0.02. The lower bound avoids fmod by zero, which gives NaN. A step spanning several
            // cycles still emits one burst here.
            cycleTime = std::fmod(cycleTime, std::max(settings.duration, 1e-3f));
            if (settings.burst > 0) {
                Emit(settings.burst);
            }
        } else {
            emitting = false;
        }
    }
}

// A linear blend over the particle's life: at age 1 of 4, t is 0.25 and an alpha going from 0.6 to
// 0 is 0.45.
glm::vec4 ParticleEmitter::ColourAt(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return settings.colourStart + (settings.colourEnd - settings.colourStart) * t;
}

float ParticleEmitter::SizeAt(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return settings.sizeStart + (settings.sizeEnd - settings.sizeStart) * t;
}

} // namespace dz

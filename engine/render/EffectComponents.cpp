/*
 * Connects particle emitters and line strips to the life cycle of components. ApplySettings folds
 * a particle system's fields into one ParticleSettings for its emitter. That happens on the first
 * enable, Play or Emit, and later field changes wait for another call. Simulate then advances the
 * emitter with the object's current matrix. Lines need no such step, because Strip copies their
 * fields afresh on each call. Both types join their LiveList in OnEnable and leave it in OnDisable
 * or the destructor.
 */
#include "engine/render/EffectComponents.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

namespace dz {

DZ_REGISTER_ENUM(ParticlePreset, {"Smoke", 0}, {"Sparks", 1}, {"Dust", 2}, {"Fire", 3}, {"Explosion", 4},
                 {"Custom", 5})

// ---- ParticleSystem ----

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    DZ_FIELDS(t, preset, playOnAwake, looping, rate, burst, maxParticles, sizeScale, speedScale,
              lifetimeScale, tint, destroyWhenDone, duration, lifetimeMin, lifetimeMax, speedMin, speedMax,
              coneAngle, shapeRadius, sizeStart, sizeEnd, colorStart, colorEnd, gravity, drag, additive,
              stretch);
    t.Readout<bool>("isPlaying", [](const ParticleSystem& p) { return p.isPlaying(); });
    t.Message("Play", &ParticleSystem::PlayMessage);
    t.Message("Stop", &ParticleSystem::StopMessage);
}
DZ_REGISTER_COMPONENT(ParticleSystem)

void ParticleSystem::ApplySettings() {
    // The order matters: preset or custom values first, then the looping, rate and burst
    // overrides, then the scales and tint, which therefore act on custom values too.
    ParticleSettings s = ParticleSettings::Preset(preset);
    if (preset == ParticlePreset::Custom) {
        // Bad numbers read as the plain defaults, so a typo in data never makes an emitter
        // that spawns forever or moves particles to infinity.
        const ParticleSettings plain;
        const auto finite = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
        s.duration = std::max(finite(duration, plain.duration), 0.01f);
        s.lifetimeMin = std::max(finite(lifetimeMin, plain.lifetimeMin), 0.01f);
        // The upper bound is raised to the lower one, so the range is never reversed: a minimum of
        // 3 with a maximum of 2 becomes 3..3.
        s.lifetimeMax = std::max(finite(lifetimeMax, plain.lifetimeMax), s.lifetimeMin);
        s.speedMin = finite(speedMin, plain.speedMin);
        s.speedMax = std::max(finite(speedMax, plain.speedMax), s.speedMin);
        s.coneAngle = std::clamp(finite(coneAngle, plain.coneAngle), 0.0f, 180.0f);
        s.shapeRadius = std::max(finite(shapeRadius, 0.0f), 0.0f);
        s.sizeStart = std::max(finite(sizeStart, plain.sizeStart), 0.0f);
        s.sizeEnd = std::max(finite(sizeEnd, plain.sizeEnd), 0.0f);
        s.colourStart = glm::vec4(colorStart.r, colorStart.g, colorStart.b, colorStart.a);
        s.colourEnd = glm::vec4(colorEnd.r, colorEnd.g, colorEnd.b, colorEnd.a);
        s.gravity = std::isfinite(gravity.x) && std::isfinite(gravity.y) && std::isfinite(gravity.z)
                        ? gravity
                        : glm::vec3(0.0f);
        s.drag = std::max(finite(drag, 0.0f), 0.0f);
        s.additive = additive;
        s.stretch = std::max(finite(stretch, 0.0f), 0.0f);
    }
    s.playOnStart = false; // the component decides when to play
    if (looping >= 0) {
        s.looping = looping != 0;
    }
    // Zero is a real override here; only a negative rate, or NaN, which fails the comparison,
    // leaves the value from above.
    if (rate >= 0) {
        s.rate = rate;
    }
    if (burst >= 0) {
        s.burst = burst;
    }
    s.maxParticles = std::clamp(maxParticles, 0, 10000);
    const float size = std::isfinite(sizeScale) ? std::max(sizeScale, 0.0f) : 1.0f;
    const float speed = std::isfinite(speedScale) ? speedScale : 1.0f;
    // The floor keeps lifetimes above zero: the shortest custom one is 0.01 s × 0.01 = 0.0001 s.
    const float life = std::isfinite(lifetimeScale) ? std::max(lifetimeScale, 0.01f) : 1.0f;
    s.sizeStart *= size;
    s.sizeEnd *= size;
    s.speedMin *= speed;
    s.speedMax *= speed;
    s.lifetimeMin *= life;
    s.lifetimeMax *= life;
    const glm::vec4 t(tint.r, tint.g, tint.b, tint.a);
    // The tint multiplies alpha as well: at tint alpha 0.5, a fade from 1 to 0 becomes one from
    // 0.5 to 0.
    s.colourStart *= t;
    s.colourEnd *= t;
    emitter.SetSettings(s);
    configured = true;
}

void ParticleSystem::OnEnable() {
    LiveList<ParticleSystem>::Add(this, liveSlot);
    // This runs on the first enable only, so switching the component off and on does not restart
    // the effect. If Play, Emit or ApplySettings came earlier, playOnAwake has no say at all.
    if (!configured) {
        ApplySettings();
        if (playOnAwake) {
            emitter.Play();
            everPlayed = true;
        }
    }
}

// The emitter itself is left as it is, so its particles and state are still there on the next
// enable.
void ParticleSystem::OnDisable() {
    LiveList<ParticleSystem>::Remove(liveSlot);
}
ParticleSystem::~ParticleSystem() {
    // This also runs when OnDisable has already removed the component, so Remove has to accept a
    // slot that is no longer listed.
    LiveList<ParticleSystem>::Remove(liveSlot);
}

template <class F> static void ForSelfAndChildren(ParticleSystem& self, bool withChildren, F&& f) {
    if (!withChildren) {
        f(self);
        return;
    }
    std::vector<ParticleSystem*> all;
    self.gameObject().GetComponentsInChildren<ParticleSystem>(all, true);
    // The list is complete before the first call, so f never runs in the middle of the hierarchy
    // walk.
    for (ParticleSystem* p : all) {
        f(*p);
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) {
        // A child may be reached before its own OnEnable, and would otherwise play with the
        // emitter's initial settings.
        if (!p.configured) {
            p.ApplySettings();
        }
        // Set before playing, so new particles start from where the object is now, not where the
        // last Simulate left it.
        p.emitter.SetTransform(p.transform().localToWorldMatrix());
        p.emitter.Play();
        p.everPlayed = true;
    });
}

void ParticleSystem::Stop(bool withChildren) {
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) { p.emitter.Stop(false); });
}

void ParticleSystem::Clear(bool withChildren) {
    // Differs from Stop only in the flag, which tells the emitter to drop its live particles too.
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) { p.emitter.Stop(true); });
}

void ParticleSystem::Emit(int count) {
    if (!configured) {
        ApplySettings();
    }
    emitter.SetTransform(transform().localToWorldMatrix());
    emitter.Emit(std::clamp(count, 0, 10000));
    // Counts as having played, so destroyWhenDone also works for effects fired only through Emit.
    everPlayed = true;
}

void ParticleSystem::Simulate(float dt) {
    emitter.Update(dt, transform().localToWorldMatrix());
    // Without everPlayed, an effect still waiting for its first Play would have no live particles
    // and be destroyed at once.
    if (destroyWhenDone && everPlayed && !emitter.IsAlive()) {
        world().Destroy(gameObject());
        destroyWhenDone = false; // asked once
    }
}

// ---- LineRenderer ----

void LineRenderer::Reflect(TypeBuilder<LineRenderer>& t) {
    DZ_FIELDS(t, positions, useWorldSpace, startWidth, endWidth, startColor, endColor, additive);
}
DZ_REGISTER_COMPONENT(LineRenderer)

void LineRenderer::SetPositionCount(int n) {
    positions.resize(static_cast<size_t>(std::clamp(n, 0, 100000)));
}

void LineRenderer::SetPosition(int index, const glm::vec3& p) {
    if (index < 0 || index >= positionCount()) {
        Log::Warning("render: line on '" + gameObject().name + "' has no position " + std::to_string(index));
        return;
    }
    positions[static_cast<size_t>(index)] = p;
}

// Returns the member strip, so the next call overwrites what an earlier reference shows.
const LineStrip& LineRenderer::Strip() {
    strip.points.assign(positions.begin(), positions.end());
    strip.worldSpace = useWorldSpace;
    // A world-space strip keeps whatever matrix it had before, so readers must check worldSpace
    // before using the transform.
    if (!useWorldSpace) {
        strip.transform = transform().localToWorldMatrix();
    }
    strip.startWidth = startWidth;
    strip.endWidth = endWidth;
    strip.startColour = {startColor.r, startColor.g, startColor.b, startColor.a};
    strip.endColour = {endColor.r, endColor.g, endColor.b, endColor.a};
    strip.additive = additive;
    return strip;
}

void LineRenderer::OnEnable() {
    LiveList<LineRenderer>::Add(this, liveSlot);
}
void LineRenderer::OnDisable() {
    LiveList<LineRenderer>::Remove(liveSlot);
}
LineRenderer::~LineRenderer() {
    LiveList<LineRenderer>::Remove(liveSlot);
}

} // namespace dz

#include "engine/render/EffectComponents.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <algorithm>

namespace dz {

DZ_REGISTER_ENUM(ParticlePreset, {"Smoke", 0}, {"Sparks", 1}, {"Dust", 2}, {"Fire", 3}, {"Explosion", 4})

// ---- ParticleSystem ----

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    DZ_FIELDS(t, preset, playOnAwake, looping, rate, burst, maxParticles, sizeScale, speedScale,
              lifetimeScale, tint, destroyWhenDone);
    t.Message("Play", &ParticleSystem::PlayMessage);
    t.Message("Stop", &ParticleSystem::StopMessage);
}
DZ_REGISTER_COMPONENT(ParticleSystem)

void ParticleSystem::ApplySettings() {
    ParticleSettings s = ParticleSettings::Preset(preset);
    s.playOnStart = false; // the component decides when to play
    if (looping >= 0) {
        s.looping = looping != 0;
    }
    if (rate >= 0) {
        s.rate = rate;
    }
    if (burst >= 0) {
        s.burst = burst;
    }
    s.maxParticles = std::clamp(maxParticles, 0, 10000);
    const float size = std::isfinite(sizeScale) ? std::max(sizeScale, 0.0f) : 1.0f;
    const float speed = std::isfinite(speedScale) ? speedScale : 1.0f;
    const float life = std::isfinite(lifetimeScale) ? std::max(lifetimeScale, 0.01f) : 1.0f;
    s.sizeStart *= size;
    s.sizeEnd *= size;
    s.speedMin *= speed;
    s.speedMax *= speed;
    s.lifetimeMin *= life;
    s.lifetimeMax *= life;
    const glm::vec4 t(tint.r, tint.g, tint.b, tint.a);
    s.colourStart *= t;
    s.colourEnd *= t;
    emitter.SetSettings(s);
    configured = true;
}

void ParticleSystem::OnEnable() {
    LiveList<ParticleSystem>::Add(this, liveSlot);
    if (!configured) {
        ApplySettings();
        if (playOnAwake) {
            emitter.Play();
            everPlayed = true;
        }
    }
}

void ParticleSystem::OnDisable() {
    LiveList<ParticleSystem>::Remove(liveSlot);
}
ParticleSystem::~ParticleSystem() {
    LiveList<ParticleSystem>::Remove(liveSlot);
}

template <class F> static void ForSelfAndChildren(ParticleSystem& self, bool withChildren, F&& f) {
    if (!withChildren) {
        f(self);
        return;
    }
    std::vector<ParticleSystem*> all;
    self.gameObject().GetComponentsInChildren<ParticleSystem>(all, true);
    for (ParticleSystem* p : all) {
        f(*p);
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) {
        if (!p.configured) {
            p.ApplySettings();
        }
        p.emitter.SetTransform(p.transform().localToWorldMatrix());
        p.emitter.Play();
        p.everPlayed = true;
    });
}

void ParticleSystem::Stop(bool withChildren) {
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) { p.emitter.Stop(false); });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) { p.emitter.Stop(true); });
}

void ParticleSystem::Emit(int count) {
    if (!configured) {
        ApplySettings();
    }
    emitter.SetTransform(transform().localToWorldMatrix());
    emitter.Emit(std::clamp(count, 0, 10000));
    everPlayed = true;
}

void ParticleSystem::Simulate(float dt) {
    emitter.Update(dt, transform().localToWorldMatrix());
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

const LineStrip& LineRenderer::Strip() {
    strip.points.assign(positions.begin(), positions.end());
    strip.worldSpace = useWorldSpace;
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

/*
 * Steps particle emitters by hand with fixed time steps and seeds, without a world or a renderer,
 * so counts and positions can be worked out beforehand. Settings go in at construction, Update
 * emits, moves and ages particles, and the tests then read the live ones. They cover the steady
 * rate and the fading after Stop, the presets with their pool limit and repeatability, and the
 * motion and fading of a single particle.
 */
#include "engine/render/Particles.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(ParticleEmitter, EmitsAtItsRateAgesOutAndStopsWithoutCuttingLiveParticles) {
    ParticleSettings s;
    s.rate = 50;
    s.burst = 0;
    // Equal minimum and maximum take the chance out of the lifetime. The pool of 1000 and the
    // duration of 10 s are never reached, so neither limits the counts below.
    s.lifetimeMin = s.lifetimeMax = 0.5f;
    s.maxParticles = 1000;
    s.duration = 10;
    ParticleEmitter e(s, 7);
    const glm::mat4 at(1.0f);
    for (int i = 0; i < 10; ++i) {
        e.Update(0.02f, at); // 0.2 s at 50/s
    }
    EXPECT_EQ(e.ParticleCount(), 10);
    for (int i = 0; i < 30; ++i) {
        e.Update(0.02f, at); // 0.8 s: the first ones (0.5 s lifetime) have gone
    }
    EXPECT_EQ(e.ParticleCount(), 25); // a steady state of rate × lifetime
    e.Stop();
    EXPECT_FALSE(e.IsEmitting());
    EXPECT_TRUE(e.IsAlive()); // live particles fade on their own
    // The youngest particles are about 0.2 s old after this step and still alive; 0.4 s more takes
    // them past their 0.5 s.
    e.Update(0.2f, at);
    EXPECT_GT(e.ParticleCount(), 0);
    e.Update(0.4f, at);
    EXPECT_EQ(e.ParticleCount(), 0);
    EXPECT_FALSE(e.IsAlive());
}

TEST(ParticleEmitter, PresetsBurstOnceCapAtThePoolAndRepeatFromTheSeed) {
    struct Case {
        ParticlePreset preset;
        bool loops;
    };
    const Case cases[] = {{ParticlePreset::Smoke, true},
                          {ParticlePreset::Sparks, false},
                          {ParticlePreset::Dust, true},
                          {ParticlePreset::Fire, true},
                          {ParticlePreset::Explosion, false}};
    for (const Case& c : cases) {
        ParticleSettings s = ParticleSettings::Preset(c.preset);
        EXPECT_EQ(s.looping, c.loops);
        ParticleEmitter e(s, 3);
        // 200 steps of 1/60 s are about 3.3 s, long enough for the presets that do not loop to
        // stop emitting.
        for (int i = 0; i < 200; ++i) {
            e.Update(1.0f / 60.0f, glm::mat4(1.0f));
            ASSERT_LE(e.ParticleCount(), s.maxParticles);
        }
        if (!c.loops) {
            EXPECT_FALSE(e.IsEmitting());
        }
    }
    // A burst of 60 into a pool of 100 at once; a second emitter with the same seed matches.
    ParticleSettings s = ParticleSettings::Preset(ParticlePreset::Explosion);
    ParticleEmitter a(s, 11), b(s, 11);
    a.Update(0.001f, glm::mat4(1.0f));
    b.Update(0.001f, glm::mat4(1.0f));
    ASSERT_EQ(a.ParticleCount(), 60);
    for (int i = 0; i < a.ParticleCount(); ++i) {
        EXPECT_EQ(a.Live()[static_cast<size_t>(i)].position, b.Live()[static_cast<size_t>(i)].position);
    }
    // 60 live and 100 asked for would make 160, but the pool holds 100.
    a.Emit(100);
    EXPECT_EQ(a.ParticleCount(), 100); // the pool's size
}

TEST(ParticleEmitter, ParticlesLeaveAlongTheEmitterForwardAndFadeOverLife) {
    ParticleSettings s;
    s.coneAngle = 0;
    s.speedMin = s.speedMax = 2;
    s.lifetimeMin = s.lifetimeMax = 1;
    s.colourStart = {1, 1, 1, 1};
    s.colourEnd = {1, 1, 1, 0};
    s.sizeStart = 1;
    s.sizeEnd = 3;
    // No steady emission, so the particle comes from the Emit call below.
    s.rate = 0;
    ParticleEmitter e(s, 5);
    // Emitter turned so its +z points along world +x.
    const glm::mat4 turned(glm::vec4(0, 0, -1, 0), glm::vec4(0, 1, 0, 0), glm::vec4(1, 0, 0, 0),
                           glm::vec4(0, 0, 0, 1));
    // Emit takes no transform, so the emitter must know its pose beforehand.
    e.SetTransform(turned);
    e.Emit(1);
    // Half of a 1 s life at speed 2 moves the particle 1 unit along +x. Alpha is then halfway from
    // 1 to 0, and size halfway from 1 to 3.
    e.Update(0.5f, turned);
    const Particle& p = e.Live()[0];
    EXPECT_NEAR(p.position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.position.z, 0.0f, 1e-4f);
    EXPECT_NEAR(e.ColourAt(p).a, 0.5f, 1e-4f);
    EXPECT_NEAR(e.SizeAt(p), 2.0f, 1e-4f);
}

} // namespace
} // namespace dz

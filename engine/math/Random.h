#pragma once
// The game's random numbers: PCG32 (O'Neill's pcg32, XSH-RR output, 64-bit state), so one seed
// gives the same sequence on every machine and standard library. Every call takes a fixed
// number of draws, so a seeded run repeats exactly whatever values come out.

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace dz {

class Random {
public:
    explicit Random(std::uint64_t seed = kDefaultSeed) { Seed(seed); }

    void Seed(std::uint64_t seed);

    // The raw generator state, for saving and hashing a run; SetState resumes from it exactly.
    std::uint64_t State() const { return state; }
    void SetState(std::uint64_t s) { state = s; }

    // One raw 32-bit draw.
    std::uint32_t NextUInt();

    // Uniform in [0, 1], both ends included (24-bit steps). One draw.
    float Value();

    // Whole number in [a, b): b excluded; returns a when b <= a. One draw.
    int Range(int a, int b);

    // Real number in [a, b], both ends included (either order). One draw.
    float Range(float a, float b);

    // Uniform point inside the unit ball (three draws).
    glm::vec3 InsideUnitSphere();
    // Uniform direction (two draws).
    glm::vec3 OnUnitSphere();
    // Uniform point inside the unit disc (two draws).
    glm::vec2 InsideUnitCircle();
    // Uniformly distributed rotation (three draws).
    glm::quat RotationUniform();

    static constexpr std::uint64_t kDefaultSeed = 0x5eed;

private:
    std::uint64_t state = 0;
};

// The engine's one generator. It starts from Random::kDefaultSeed; the scenario runner seeds it
// from the scenario, the game from the clock.
Random& EngineRandom();

} // namespace dz

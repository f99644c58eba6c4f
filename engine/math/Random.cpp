/*
 * Turns one 64-bit state into random numbers, points and rotations. Each draw goes through
 * NextUInt, which advances the state, so the order and number of draws decide what later calls
 * return. The geometric methods reshape uniform values so that results spread evenly over area or
 * volume.
 */
#include "engine/math/Random.h"

#include <algorithm>
#include <cmath>

namespace dz {
namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
// The stream selector (must be odd): pcg32's default stream.
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
constexpr float kTwoPi = 6.283185307179586f;

} // namespace

void Random::Seed(std::uint64_t seed) {
    // pcg32_srandom: advance once, add the seed, advance again.
    state = 0;
    NextUInt();
    state += seed;
    NextUInt();
}

std::uint32_t Random::NextUInt() {
    std::uint64_t old = state;
    state = old * kMultiplier + kIncrement;
    auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    // Rotates right by the top five bits of the old state; the & 31 keeps rot 0 from shifting by
    // 32, which is undefined.
    return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
}

float Random::Value() {
    // 24 bits fit a float exactly; dividing by 2^24 - 1 reaches 1.0 itself.
    return static_cast<float>(NextUInt() >> 8) * (1.0f / 16777215.0f);
}

int Random::Range(int a, int b) {
    if (b <= a) {
        return a;
    }
    // Multiply-shift keeps one draw per call; the bias is below span / 2^32.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    // A draw of 2^31 with span 10 gives offset 5; the offset stays below span, so b isn't reached.
    std::uint64_t offset = (static_cast<std::uint64_t>(NextUInt()) * span) >> 32u;
    return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(offset));
}

float Random::Range(float a, float b) {
    float v = Value();
    float r = a + (b - a) * v;
    // Rounding could step past an end; min and max put the bounds in the order clamp needs when a
    // > b.
    return std::clamp(r, std::min(a, b), std::max(a, b));
}

glm::vec3 Random::OnUnitSphere() {
    // Equal slices of z cover equal areas of a sphere, so a uniform z doesn't crowd the poles.
    float z = Range(-1.0f, 1.0f);
    float phi = kTwoPi * Value();
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return glm::vec3(r * std::cos(phi), r * std::sin(phi), z);
}

glm::vec3 Random::InsideUnitSphere() {
    glm::vec3 dir = OnUnitSphere();
    // Volume grows with the cube of the radius; the cube root puts half the points beyond 0.79.
    return dir * std::cbrt(Value());
}

glm::vec2 Random::InsideUnitCircle() {
    float phi = kTwoPi * Value();
    // Area grows with the square, so a quarter of the points fall within radius 0.5.
    float r = std::sqrt(Value());
    return glm::vec2(r * std::cos(phi), r * std::sin(phi));
}

glm::quat Random::RotationUniform() {
    // Shoemake's subgroup algorithm.
    float u1 = Value();
    float u2 = kTwoPi * Value();
    float u3 = kTwoPi * Value();
    float a = std::sqrt(1.0f - u1);
    float b = std::sqrt(u1);
    glm::quat q(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3));
    float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return glm::quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

// Built at the first call; its state changes without a lock, so threads must not draw at the same
// time.
Random& EngineRandom() {
    static Random instance;
    return instance;
}

} // namespace dz

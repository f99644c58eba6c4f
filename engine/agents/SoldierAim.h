#pragma once
// How a soldier aims, fairly: the first shots of an engagement land near the target rather than
// on it, and the spread of the rest grows with distance, with the target's speed and when the
// target is crouched or prone. Plain functions of the numbers, so tests can sweep them.

#include <glm/vec3.hpp>

namespace dz {

class Random;

enum class TargetPosture : int { Standing = 0, Crouching = 1, Prone = 2 };

struct AimSettings {
    float baseSpread = 0.8f;        // degrees: radius of the spread cone at point blank
    float spreadPerMeter = 0.05f;   // degrees added per metre of distance
    float movingSpreadScale = 1.8f; // spread multiplier at movingReference speed (linear between)
    float movingReference = 5.0f;   // m/s
    float crouchSpreadScale = 1.15f;
    float proneSpreadScale = 1.4f;
    int nearMissShots = 2;       // the first shots at a target miss on purpose (0 = none)
    float nearMissOffset = 1.1f; // m beside the aimed point where those land
};

// Radius of the spread cone in degrees (accuracyScale > 1 is easier).
float SpreadDegrees(const AimSettings& s, float distance, float targetSpeed, TargetPosture posture,
                    float accuracyScale);

// The direction of one shot from `muzzle` at `aimPoint`: shot `shotIndex` of the engagement
// (from 0). Draws from `random` a fixed number of times.
glm::vec3 ShotDirection(const AimSettings& s, Random& random, const glm::vec3& muzzle,
                        const glm::vec3& aimPoint, int shotIndex, float spreadDegrees);

// The launch velocity that lobs a body from `from` to land at `to` under gravity g (m/s², > 0)
// at `angleDegrees` above the horizontal (raised where that angle cannot reach), no drag.
glm::vec3 LobVelocity(const glm::vec3& from, const glm::vec3& to, float g, float angleDegrees);

} // namespace dz

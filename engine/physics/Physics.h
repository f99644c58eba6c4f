#pragma once
// Queries and world settings for game code, on the current world's physics.
// Layer masks name the layers seen (kDefaultRaycastLayers = all but "Ignore Raycast"); queries
// hit trigger volumes unless told to ignore them; a query that starts inside a collider (or on
// its surface) does not report it. Distances may be infinite ("unlimited").

#include "engine/physics/PhysicsHits.h"
#include "engine/physics/PhysicsTypes.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

class Collider;
class World;

enum class TriggerQuery { Collide, Ignore };

class Physics {
public:
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit = nullptr,
                        float maxDistance = INFINITY, uint32_t layerMask = kDefaultRaycastLayers,
                        TriggerQuery triggers = TriggerQuery::Collide);
    static bool Linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit* hit = nullptr,
                         uint32_t layerMask = kDefaultRaycastLayers,
                         TriggerQuery triggers = TriggerQuery::Collide);
    // Every hit along the ray, nearest first (then by creation), one per collider.
    static std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                              float maxDistance = INFINITY,
                                              uint32_t layerMask = kDefaultRaycastLayers,
                                              TriggerQuery triggers = TriggerQuery::Collide);
    static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                           RaycastHit* hit = nullptr, float maxDistance = INFINITY,
                           uint32_t layerMask = kDefaultRaycastLayers,
                           TriggerQuery triggers = TriggerQuery::Collide);
    static bool CapsuleCast(const glm::vec3& point1, const glm::vec3& point2, float radius,
                            const glm::vec3& direction, RaycastHit* hit = nullptr,
                            float maxDistance = INFINITY, uint32_t layerMask = kDefaultRaycastLayers,
                            TriggerQuery triggers = TriggerQuery::Collide);
    // Colliders touching the shape, nearest first, then by creation.
    static std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                                uint32_t layerMask = kAllLayers,
                                                TriggerQuery triggers = TriggerQuery::Collide);
    static std::vector<Collider*> OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                             const glm::quat& rotation = glm::quat(1, 0, 0, 0),
                                             uint32_t layerMask = kAllLayers,
                                             TriggerQuery triggers = TriggerQuery::Collide);
    static bool CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
                            TriggerQuery triggers = TriggerQuery::Collide);
    static bool CheckCapsule(const glm::vec3& point1, const glm::vec3& point2, float radius,
                             uint32_t layerMask = kAllLayers, TriggerQuery triggers = TriggerQuery::Collide);

    // Engine-wide settings (they survive scene loads).
    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& g);
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    // Contacts between these two colliders are ignored (a mover may be one of them).
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);

    // Engine-wide settings from data: {"gravity": [x, y, z], "ignoreLayerCollisions": [[a, b], ...]}.
    // Bad entries are logged (file and field) and skipped; returns false when nothing could be read.
    static bool LoadSettings(const std::string& path);
    static bool ApplySettings(std::string_view jsonText, const std::string& source);

    // The world the calls above use (World::Current() unless set).
    static void UseWorld(World* world);
};

} // namespace dz

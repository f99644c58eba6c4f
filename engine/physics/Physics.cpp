/*
 * Static front end that game code calls for physics queries and settings. Each query picks a world
 * through Backend, runs on that world's PhysicsWorld, and has its raw hits turned into engine
 * references by Fill or Colliders. With no world at all, queries report nothing instead of
 * failing. Gravity and layer rules go to PhysicsSystem's static functions, so they need no world,
 * and ApplySettings feeds them from JSON through the same setters game code uses.
 */
#include "engine/physics/Physics.h"

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace dz {

namespace {

// Not owned. While it is set it wins over World::Current(), so a chosen world must outlive its use
// here; UseWorld(nullptr) goes back to the current one.
World* chosenWorld = nullptr;

PhysicsWorld* Backend() {
    World* w = chosenWorld ? chosenWorld : World::Current();
    if (!w) {
        return nullptr;
    }
    return &PhysicsSystem::For(*w).Backend();
}

QueryFilter Filter(uint32_t mask, TriggerQuery triggers) {
    return QueryFilter{mask, triggers == TriggerQuery::Collide};
}

Collider* ColliderOf(const QueryHit& h) {
    return Collider::FromUser(h.colliderUser);
}

// Callers come here only after a hit, so on a miss the caller's RaycastHit keeps its old contents.
// A null out is allowed, for callers who only want the yes or no.
void Fill(RaycastHit* out, const QueryHit& h) {
    if (!out) {
        return;
    }
    out->point = h.point;
    out->normal = h.normal;
    out->distance = h.distance;
    Collider* c = ColliderOf(h);
    out->collider = Ref<Collider>(c);
    out->gameObject = c ? Ref<GameObject>(&c->gameObject()) : Ref<GameObject>();
    // bodyUser is looked at only when the hit has a body; otherwise the rigidbody reference is
    // left empty.
    out->rigidbody = Ref<Rigidbody>(h.body ? Rigidbody::FromUser(h.bodyUser) : nullptr);
}

// Keeps the backend's order but drops hits that have no Collider component behind them, so the
// result can be shorter than the hit list and holds no null pointers.
std::vector<Collider*> Colliders(const std::vector<QueryHit>& hits) {
    std::vector<Collider*> out;
    out.reserve(hits.size());
    for (const QueryHit& h : hits) {
        if (Collider* c = ColliderOf(h)) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

void Physics::UseWorld(World* world) {
    chosenWorld = world;
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit, float maxDistance,
                      uint32_t layerMask, TriggerQuery triggers) {
    PhysicsWorld* w = Backend();
    QueryHit h;
    // The order of the test matters: without a world the backend is not touched, and h is read
    // only once the cast has returned true.
    if (!w || !w->Raycast(origin, direction, maxDistance, &h, Filter(layerMask, triggers))) {
        return false;
    }
    Fill(hit, h);
    return true;
}

bool Physics::Linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit* hit, uint32_t layerMask,
                       TriggerQuery triggers) {
    PhysicsWorld* w = Backend();
    QueryHit h;
    if (!w || !w->Linecast(from, to, &h, Filter(layerMask, triggers))) {
        return false;
    }
    Fill(hit, h);
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance, uint32_t layerMask, TriggerQuery triggers) {
    std::vector<RaycastHit> out;
    PhysicsWorld* w = Backend();
    if (!w) {
        return out;
    }
    std::vector<QueryHit> hits;
    w->RaycastAll(origin, direction, maxDistance, hits, Filter(layerMask, triggers));
    // One output entry per hit, in the backend's order. Unlike the overlap queries, a hit without
    // a Collider component stays in the list, with empty collider and gameObject references.
    out.resize(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        Fill(&out[i], hits[i]);
    }
    return out;
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit* hit,
                         float maxDistance, uint32_t layerMask, TriggerQuery triggers) {
    PhysicsWorld* w = Backend();
    QueryHit h;
    if (!w || !w->SphereCast(origin, radius, direction, maxDistance, &h, Filter(layerMask, triggers))) {
        return false;
    }
    Fill(hit, h);
    return true;
}

bool Physics::CapsuleCast(const glm::vec3& p1, const glm::vec3& p2, float radius, const glm::vec3& direction,
                          RaycastHit* hit, float maxDistance, uint32_t layerMask, TriggerQuery triggers) {
    PhysicsWorld* w = Backend();
    QueryHit h;
    if (!w || !w->CapsuleCast(p1, p2, radius, direction, maxDistance, &h, Filter(layerMask, triggers))) {
        return false;
    }
    Fill(hit, h);
    return true;
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                              TriggerQuery triggers) {
    PhysicsWorld* w = Backend();
    std::vector<QueryHit> hits;
    if (w) {
        w->OverlapSphere(center, radius, hits, Filter(layerMask, triggers));
    }
    return Colliders(hits);
}

std::vector<Collider*> Physics::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                           const glm::quat& rotation, uint32_t layerMask,
                                           TriggerQuery triggers) {
    PhysicsWorld* w = Backend();
    std::vector<QueryHit> hits;
    if (w) {
        w->OverlapBox(center, halfExtents, rotation, hits, Filter(layerMask, triggers));
    }
    return Colliders(hits);
}

bool Physics::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask, TriggerQuery triggers) {
    PhysicsWorld* w = Backend();
    return w && w->CheckSphere(center, radius, Filter(layerMask, triggers));
}

bool Physics::CheckCapsule(const glm::vec3& p1, const glm::vec3& p2, float radius, uint32_t layerMask,
                           TriggerQuery triggers) {
    PhysicsWorld* w = Backend();
    return w && w->CheckCapsule(p1, p2, radius, Filter(layerMask, triggers));
}

glm::vec3 Physics::gravity() {
    return PhysicsSystem::Gravity();
}
void Physics::SetGravity(const glm::vec3& g) {
    PhysicsSystem::SetGravity(g);
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    // PhysicsSystem stores whether layers collide, while this interface speaks of ignoring, so the
    // flag is turned round here and again when read. Ignoring layers 8 and 9 stores false for the
    // pair, and GetIgnoreLayerCollision(8, 9) then gives true.
    PhysicsSystem::SetLayerCollision(a, b, !ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    return !PhysicsSystem::LayersCollide(a, b);
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    PhysicsWorld* w = Backend();
    if (!w) {
        return;
    }
    // Character movers take a separate backend call, so the kind of both colliders is found first.
    // Both must belong to the world that Backend picks, since their ids are handed to it.
    bool aMover = dynamic_cast<CharacterMover*>(&a) != nullptr;
    bool bMover = dynamic_cast<CharacterMover*>(&b) != nullptr;
    if (aMover && bMover) {
        Log::Warning("physics: ignoring contacts between two character movers is not supported");
        return;
    }
    if (bMover) {
        w->IgnoreMoverCollision(a.PhysicsId(), b.PhysicsId(), ignore);
    } else if (aMover) {
        // The mover's id goes second in this call, so the arguments are swapped when the mover is
        // a.
        w->IgnoreMoverCollision(b.PhysicsId(), a.PhysicsId(), ignore);
    } else {
        w->IgnoreCollision(a.PhysicsId(), b.PhysicsId(), ignore);
    }
}

bool Physics::LoadSettings(const std::string& path) {
    std::string text, error;
    if (!ReadDataFile(path, path, text, error)) {
        Log::Warning("physics: " + error + "; default settings kept");
        return false;
    }
    return ApplySettings(text, path);
}

bool Physics::ApplySettings(std::string_view jsonText, const std::string& source) {
    // The false argument turns exceptions off: malformed text gives a discarded value, which the
    // next test catches together with valid JSON that is not an object.
    nlohmann::json j = nlohmann::json::parse(jsonText, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Warning("physics: " + source + ": not a JSON object; default settings kept");
        return false;
    }
    if (j.contains("gravity")) {
        const auto& g = j["gravity"];
        glm::vec3 v;
        // All three numbers must convert before SetGravity is called, so a list such as [0, "x",
        // 0] changes nothing, not even the first component.
        if (g.is_array() && g.size() == 3 && JsonFloat(g[0], v.x) && JsonFloat(g[1], v.y) &&
            JsonFloat(g[2], v.z)) {
            SetGravity(v);
        } else {
            Log::Warning("physics: " + source + ": gravity must be three numbers; kept");
        }
    }
    if (j.contains("ignoreLayerCollisions")) {
        const auto& list = j["ignoreLayerCollisions"];
        // The list only adds ignored pairs; layer pairs it does not name keep their present state.
        // The array test sits in the loop condition because other JSON values can have a nonzero
        // size too, and indexing them by number is not valid.
        for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
            const auto& p = list[i];
            int64_t a = -1, b = -1;
            if (!p.is_array() || p.size() != 2 || !JsonInteger(p[0], 0, kPhysicsLayerCount - 1, a) ||
                !JsonInteger(p[1], 0, kPhysicsLayerCount - 1, b)) {
                Log::Warning("physics: " + source + ": ignoreLayerCollisions[" + std::to_string(i) +
                             "] must be two layers 0..31; skipped");
                continue;
            }
            IgnoreLayerCollision(static_cast<int>(a), static_cast<int>(b), true);
        }
        if (!list.is_array()) {
            Log::Warning("physics: " + source + ": ignoreLayerCollisions must be a list of layer pairs");
        }
    }
    // True means that the text was a JSON object. Entries that were skipped show up only in the
    // log.
    return true;
}

} // namespace dz

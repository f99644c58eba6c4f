#pragma once
// Internal records of PhysicsWorld, shared by its source files. Not for use outside them.

#include "engine/physics/IndexedPairCache.h"
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace dz {

inline btVector3 ToBt(const glm::vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const glm::quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) {
    return btTransform(ToBt(q), ToBt(p));
}

inline glm::quat Normalised(const glm::quat& q) {
    return glm::normalize(q);
}

inline bool Finite(float f) {
    return std::isfinite(f);
}
inline bool Finite(const glm::vec3& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
inline bool Finite(const glm::quat& q) {
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}

// What a btCollisionObject stands for (its user index).
enum ObjectKind : int { kKindCollider = 1, kKindBody = 2, kKindMover = 3 };

struct BodyRec;

struct ColliderRec {
    uint32_t id = 0;
    uint64_t serial = 0;
    ColliderDesc desc;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> mesh; // triangle meshes
    std::vector<float> heightData;                    // heightfields (Bullet reads it in place)
    BodyRec* body = nullptr;
    // Its own object: always for colliders without a body, and for triggers on a body (they
    // follow it). Solid colliders on a body are children of the body's compound instead.
    std::unique_ptr<btCollisionObject> object;
    btTransform shapeOffset = btTransform::getIdentity(); // heightfield centring
    int child = -1;
    bool inWorld = false;
};

struct BodyRec {
    uint32_t id = 0;
    uint64_t serial = 0;
    BodyDesc desc;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderRec*> colliders;                // every collider on it
    std::vector<ColliderRec*> children;                 // solid enabled ones, in compound order
    bool direct = false;                                // the one child's shape stands in for the compound
    btTransform comOffset = btTransform::getIdentity(); // centre of mass in the body's frame
    glm::vec3 preLinear{0.0f}, preAngular{0.0f};        // velocities before the last step
    bool hasMoveTarget = false;
    btTransform moveTarget;
    bool inWorld = false;
    int triggerSlot = -1; // where it is in bodiesWithTriggers
    // The body's pose when its triggers were last placed: a step leaves them where they are while
    // it has not moved (a kinematic body between its moves, a resting one).
    btTransform triggersPlacedAt = btTransform::getIdentity();
    bool triggersPlaced = false;
};

struct MoverRec {
    uint32_t id = 0;
    uint64_t serial = 0;
    MoverDesc desc;
    // The real capsule, in the world for bodies and rays; movers of one size share it, so a crowd
    // gathering its neighbours reads one shape instead of one each.
    std::shared_ptr<btCapsuleShape> shape;
    std::unique_ptr<btCollisionObject> object;
    uint8_t flags = 0;
    glm::vec3 velocity{0.0f};
    std::vector<MoverHitInfo> hits;
    std::vector<MoverHitInfo> altHits; // a second try's hits, kept to spare allocations
    bool needsDepenetration = true;
    bool inWorld = false;
};

struct JointRec {
    uint32_t id = 0;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;
};

// One side of a contact pair.
struct Endpoint {
    ColliderRec* collider = nullptr;
    MoverRec* mover = nullptr;
    uint64_t Serial() const { return collider ? collider->serial : mover->serial; }
};

struct PairRec {
    uint64_t keyA = 0, keyB = 0; // serials, keyA < keyB
    ContactEvent event;          // filled as an Enter / Stay template
    bool transient = false;      // a mover passed through; not inside any more
    bool dropped = false;        // its exit went out already; removed at the next collection
};

// Generational slots: id = (generation << 20) | (index + 1).
template <typename T> class SlotMap {
public:
    uint32_t Add(std::unique_ptr<T> item) {
        uint32_t index;
        if (!freeList.empty()) {
            index = freeList.back();
            freeList.pop_back();
        } else {
            index = static_cast<uint32_t>(items.size());
            items.emplace_back();
            generations.push_back(0);
        }
        generations[index] = (generations[index] + 1) & 0xfff;
        item->id = (generations[index] << 20) | (index + 1);
        items[index] = std::move(item);
        return items[index]->id;
    }
    T* Get(uint32_t id) const {
        uint32_t index = (id & 0xfffff) - 1;
        if (id == 0 || index >= items.size() || !items[index] || items[index]->id != id) {
            return nullptr;
        }
        return items[index].get();
    }
    std::unique_ptr<T> Remove(uint32_t id) {
        if (!Get(id)) {
            return nullptr;
        }
        uint32_t index = (id & 0xfffff) - 1;
        freeList.push_back(index);
        return std::move(items[index]);
    }
    template <typename F> void ForEach(F&& f) const {
        for (auto& item : items) {
            if (item) {
                f(*item);
            }
        }
    }

private:
    std::vector<std::unique_ptr<T>> items;
    std::vector<uint32_t> generations;
    std::vector<uint32_t> freeList;
};

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    // Bullet's default pools (4,096 manifolds and algorithms, several MB) are more than a level
    // needs; past the pools it allocates as it goes.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 1024;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        return info;
    }
    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    IndexedPairCache pairCache; // before the broadphase, which uses it
    btDbvtBroadphase broadphase{&pairCache};
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    struct Filter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    } filter;

    SlotMap<ColliderRec> colliders;
    SlotMap<BodyRec> bodies;
    SlotMap<MoverRec> movers;
    SlotMap<JointRec> joints;
    uint64_t nextSerial = 1;
    uint32_t layerMatrix[kPhysicsLayerCount];
    struct PairHash {
        size_t operator()(const std::pair<const void*, const void*>& p) const {
            return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
        }
    };
    std::unordered_set<std::pair<const void*, const void*>, PairHash> ignored; // ordered pointer pairs
    // Bodies carrying enabled triggers, in the order they got them; a body that loses them
    // leaves a hole (filled in by the next step), so switching a collider costs no search.
    std::vector<BodyRec*> bodiesWithTriggers;
    size_t triggerListHoles = 0;
    void ListWithTriggers(BodyRec& b, bool has);
    void CloseTriggerListHoles();
    int triggerCount = 0;

    std::vector<PairRec> current, next;
    // The pairs of `current` by their second key (key, index), made on the first drop after a
    // collection: `current` is sorted by the first key, so with this a collider's or mover's pairs
    // are found without a walk over every pair. Dropped pairs stay in `current`, marked, until
    // the next collection, so the indices hold until then.
    std::vector<std::pair<uint64_t, uint32_t>> currentBySecond;
    bool currentBySecondReady = false;
    bool currentHasDropped = false;
    std::vector<uint32_t> dropScratch;
    std::vector<btBroadphaseProxy*> refilterScratch;
    std::vector<ContactEvent> events;
    std::vector<ContactEvent> pendingExits;
    std::vector<std::pair<MoverRec*, ColliderRec*>> passedTriggers;
    struct MoverShape {
        float radius, height;
        std::weak_ptr<btCapsuleShape> shape;
    };
    std::vector<MoverShape> moverShapes; // by size, while a mover uses it
    std::shared_ptr<btCapsuleShape> CapsuleFor(float radius, float height);
    float lastStep = 0.02f;

    // Records behind a btCollisionObject and a child shape index.
    static Endpoint Resolve(const btCollisionObject* object, int childIndex);
    static int LayerOf(const Endpoint& e);
    bool Ignored(const void* a, const void* b) const;
    bool EndpointsIgnored(const Endpoint& a, const Endpoint& b) const;

    void AddColliderObject(ColliderRec& c);
    void RemoveColliderObject(ColliderRec& c);
    void RebuildBody(BodyRec& b);
    void AddBodyToWorld(BodyRec& b);
    void RemoveBodyFromWorld(BodyRec& b);
    void UpdateMassProps(BodyRec& b);
    void SyncBodyTriggers(BodyRec& b);
    void SyncMovedBodyTriggers(BodyRec& b);         // only when the body moved since they were placed
    btTransform BodyOrigin(const BodyRec& b) const; // the body's origin pose
    btTransform ColliderWorld(const ColliderRec& c) const;
    void PlaceOwnObject(ColliderRec& c);
    void RefreshPairs(btCollisionObject* object);
    // As RefreshPairs, leaving the object where it is in the world: after a change that the filter
    // or the contact algorithms depend on (kinematic or dynamic, the shape of a body).
    void RefilterPairs(btCollisionObject* object);
    void DropPairsOf(const void* rec, bool isMover);
    void CollectEvents();
    bool BuildShape(ColliderRec& c, const ShapeDesc& shape);
    uint32_t GroupOf(int layer) const { return 1u << layer; }
    // What a body's broadphase proxy pairs with: its layer's row, nothing when it detects no
    // collisions (queries do not look at masks).
    uint32_t MaskOf(const BodyRec& b) const {
        return b.desc.detectCollisions ? layerMatrix[b.desc.layer] : 0u;
    }
};

// A moving upright capsule (centre from -> to, half segment ha, radius ra) against a still upright
// capsule (centre cb, hb, rb), solved exactly instead of by GJK (crowds are mostly this). On a hit
// gives the fraction of the motion, the normal (out of the still one) and the point on its
// surface. Overlapping at the start counts as a hit at 0 only while the motion closes in.
bool SweepUprightCapsules(const btVector3& from, const btVector3& to, float ha, float ra, const btVector3& cb,
                          float hb, float rb, float& fraction, btVector3& normal, btVector3& point);

// A ray (origin, unit direction, length) against an upright capsule (centre, half segment,
// radius), exactly. A ray starting inside it or on its surface misses. Gives the distance and
// the outward normal.
bool RayUprightCapsule(const btVector3& origin, const btVector3& dir, float length, const btVector3& center,
                       float halfSegment, float radius, float& distance, btVector3& normal);

// An upright capsule moving straight down onto the top face of a box that stays upright (turned
// about y only), when its axis is over that face: the first contact is on the face. Returns false
// when the case does not apply (the caller sweeps the general way); otherwise `hit` tells whether
// it lands within the motion.
bool DropOntoUprightBox(const btVector3& from, float drop, float halfSegment, float radius,
                        const btCollisionObject& box, bool& hit, float& fraction);

// One log line for a bad value reaching physics; returns false so callers can `return Refuse(...)`.
bool Refuse(std::string_view what);
bool CheckVec(const glm::vec3& v, const char* what);
bool CheckQuat(const glm::quat& q, const char* what);
bool CheckPositive(float f, const char* what);

} // namespace dz

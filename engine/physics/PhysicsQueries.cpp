// Ray casts, shape casts and overlaps of PhysicsWorld.

#include "engine/physics/PhysicsInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

namespace dz {

namespace {

// A hit this close to the start is a start inside (or on the surface of) the collider.
constexpr float kStartInside = 1e-4f;

// Filters a candidate object by layer mask and trigger choice. For a body's compound the
// children are checked one by one when hit.
bool ObjectPasses(const btCollisionObject* o, const QueryFilter& f) {
    // The user index says which record type the user pointer holds, so it must be checked before
    // either cast. The mask test shifts the layer's bit down to bit 0: layer 3 with mask 8 gives 8
    // >> 3 = 1 and passes.
    switch (o->getUserIndex()) {
    case kKindCollider: {
        auto* c = static_cast<const ColliderRec*>(o->getUserPointer());
        return ((f.layerMask >> c->desc.layer) & 1u) && (f.hitTriggers || !c->desc.trigger);
    }
    // The children of one body may differ in layer and trigger flag, so the body is let through
    // whole and each callback must run EndpointPasses on the child it resolves.
    case kKindBody:
        return true;
    case kKindMover:
        return (f.layerMask >> static_cast<const MoverRec*>(o->getUserPointer())->desc.layer) & 1u;
    default:
        return false;
    }
}

// Repeats the filter on the resolved collider or mover. An endpoint with neither is rejected,
// which FillHit relies on, since it reads the mover whenever the collider is null.
bool EndpointPasses(const Endpoint& e, const QueryFilter& f) {
    if (e.collider) {
        return ((f.layerMask >> e.collider->desc.layer) & 1u) && (f.hitTriggers || !e.collider->desc.trigger);
    }
    return e.mover && ((f.layerMask >> e.mover->desc.layer) & 1u);
}

// Bullet reports the child number of a compound in m_triangleIndex. For other objects that field
// can be a real mesh triangle, so they get -1 and never pass it off as a child.
int ChildIndex(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
    if (o->getUserIndex() == kKindBody && info) {
        return info->m_triangleIndex;
    }
    return -1;
}

// Needs an endpoint with a collider or a mover set. Ids that do not apply are written as 0, and
// SerialOf and SortAndUnique later tell colliders from movers by that.
void FillHit(QueryHit& h, const Endpoint& e, const glm::vec3& point, const glm::vec3& normal,
             float distance) {
    h.collider = e.collider ? e.collider->id : 0;
    h.mover = e.mover ? e.mover->id : 0;
    h.colliderUser = e.collider ? e.collider->desc.user : e.mover->desc.user;
    BodyRec* b = e.collider ? e.collider->body : nullptr;
    h.body = b ? b->id : 0;
    h.bodyUser = b ? b->desc.user : 0;
    h.point = point;
    h.normal = normal;
    h.distance = distance;
}

// The id is looked up again and the record read without a null check, so this may only run on hits
// whose collider or mover still exists, as it does within the query that made them.
uint64_t SerialOf(const QueryHit& h, const PhysicsWorld::Impl& impl) {
    if (h.collider) {
        return impl.colliders.Get(h.collider)->serial;
    }
    return impl.movers.Get(h.mover)->serial;
}

// Nearest first, then by creation; one entry per collider (its nearest).
void SortAndUnique(std::vector<QueryHit>& hits, size_t start, const PhysicsWorld::Impl& impl) {
    // Entries before start were in the caller's vector already and are neither moved nor merged.
    auto first = hits.begin() + static_cast<long>(start);
    std::stable_sort(first, hits.end(), [&](const QueryHit& a, const QueryHit& b) {
        // Distances are compared exactly, because a tolerance would break the consistent ordering
        // that stable_sort requires.
        if (a.distance != b.distance) {
            return a.distance < b.distance;
        }
        return SerialOf(a, impl) < SerialOf(b, impl);
    });
    // Compacts in place, with [first, out) holding the entries kept so far. The range is sorted,
    // so the first entry of a collider is its nearest: A at 2, B at 3, A at 5 becomes A at 2, B at
    // 3. The cost grows with hits times distinct objects.
    auto out = first;
    for (auto it = first; it != hits.end(); ++it) {
        bool seen = false;
        for (auto k = first; k != out; ++k) {
            // Both ids are compared because every mover hit has collider 0, and different movers
            // would otherwise merge into one.
            seen |= k->collider == it->collider && k->mover == it->mover;
        }
        if (!seen) {
            *out++ = *it;
        }
    }
    hits.erase(out, hits.end());
}

} // namespace

// A ray against a box in its own frame, by slabs. Start inside (or on the surface): no hit.
static bool RayBox(const btVector3& origin, const btVector3& dir, float length, const btTransform& pose,
                   const btVector3& halfExtents, float& distance, btVector3& normal) {
    // The ray is moved into the box's frame, where the faces are axis-aligned. Rotation keeps
    // lengths, so with a unit dir the slab parameters below are distances along the world ray.
    const btVector3 o = pose.invXform(origin);
    const btVector3 d = pose.getBasis().transpose() * dir;
    // The ray is inside the box between the latest entry and the earliest exit of the three slabs.
    // With half extents 1, origin (-5, 0, 0) and direction +x, the x slab gives 4 and 6, the other
    // two are parallel and contain the ray, and the hit is at 4 with normal -x.
    float enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
        const float he = halfExtents[k];
        // A ray parallel to this slab never crosses its planes. It misses if it runs outside them
        // and otherwise sets no limit; skipping it also avoids dividing by almost zero.
        if (std::fabs(d[k]) < 1e-12f) {
            if (o[k] < -he || o[k] > he)
                return false;
            continue;
        }
        float t0 = (-he - o[k]) / d[k];
        float t1 = (he - o[k]) / d[k];
        if (t0 > t1)
            std::swap(t0, t1);
        // The slab entered last is the face that is hit, so its axis is kept for the normal.
        if (t0 > enter) {
            enter = t0;
            axis = k;
        }
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    // A start inside the box gives a negative entry, as does a box behind the ray, so one
    // comparison rejects both. The axis stays -1 only if no slab set an entry.
    if (axis < 0 || enter <= kStartInside || enter > length)
        return false;
    btVector3 local(0, 0, 0);
    // The face that is entered looks back against the ray, so the normal's sign is opposite to the
    // direction on that axis.
    local[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    distance = enter;
    normal = pose.getBasis() * local;
    return true;
}

// The capsule stands along world y, with centre c, hs as half the straight part and r as radius.
// The direction must be of unit length, because the cap equations leave out the squared-length
// factor and t is returned as a distance.
bool RayUprightCapsule(const btVector3& o, const btVector3& d, float length, const btVector3& c, float hs,
                       float r, float& distance, btVector3& normal) {
    // Start inside (or on the surface): no hit.
    float ya = std::clamp(o.y(), c.y() - hs, c.y() + hs);
    // The start is measured against the nearest point of the capsule's inner segment, found by
    // clamping the height.
    if ((o - btVector3(c.x(), ya, c.z())).length2() <= (r + 1e-4f) * (r + 1e-4f)) {
        return false;
    }
    // Starts beyond the allowed length, so a value still above length at the end means nothing was
    // hit.
    float best = length + 1.0f;
    btVector3 bestN(0, 0, 0);
    // The side: the infinite cylinder, then the height check.
    float ox = o.x() - c.x(), oz = o.z() - c.z();
    float a = d.x() * d.x() + d.z() * d.z();
    // A vertical ray cannot enter through the side from outside, so only the caps matter, and the
    // division by a is avoided.
    if (a > 1e-12f) {
        float b = 2.0f * (ox * d.x() + oz * d.z());
        float k = ox * ox + oz * oz - r * r;
        float disc = b * b - 4.0f * a * k;
        if (disc >= 0.0f) {
            // The smaller root is where the ray enters the cylinder; the larger one is where it
            // leaves.
            float t = (-b - std::sqrt(disc)) / (2.0f * a);
            float y = o.y() + d.y() * t;
            if (t >= 0.0f && y >= c.y() - hs && y <= c.y() + hs) {
                best = t;
                bestN = btVector3(ox + d.x() * t, 0.0f, oz + d.z() * t) / r;
            }
        }
    }
    // The caps.
    for (float sign : {-1.0f, 1.0f}) {
        btVector3 sc(c.x(), c.y() + sign * hs, c.z());
        btVector3 m = o - sc;
        float b = m.dot(d);
        // With a unit direction the sphere equation is t² + 2bt + k = 0. For r = 0.5 and a centre
        // 5 straight ahead, b = -5, k = 24.75 and disc = 0.25, so t = 5 - 0.5 = 4.5.
        float k = m.length2() - r * r;
        float disc = b * b - k;
        if (disc < 0.0f) {
            continue;
        }
        float t = -b - std::sqrt(disc);
        float y = o.y() + d.y() * t;
        // Only the outer half of each sphere is capsule surface, as the inner half lies within the
        // cylinder. Requiring t < best keeps the nearer of side and caps.
        if (t >= 0.0f && t < best && (sign < 0 ? y <= sc.y() : y >= sc.y())) {
            best = t;
            bestN = (m + d * t) / r;
        }
    }
    if (best > length) {
        return false;
    }
    distance = best;
    normal = bestN;
    return true;
}

namespace {

// Hits arrive by two routes: needsCollision works out static boxes and movers itself, and the rest
// come from Bullet through addSingleResult. Both must apply the same rules. In closest mode each
// accepted hit lowers m_closestHitFraction; in all mode the fraction stays put and each accepted
// hit is appended.
struct RayCallback : btCollisionWorld::RayResultCallback {
    const QueryFilter* filter;
    btVector3 from, to;
    float length;
    // When this is set, hits must point to a vector before the test starts, as it is used without
    // a null check.
    bool all = false;
    // Filled only in closest mode, and meaningful only once hasHit() is true.
    QueryHit best;
    std::vector<QueryHit>* hits = nullptr;

    RayCallback(const QueryFilter& f, const btVector3& a, const btVector3& b, float len)
        : filter(&f), from(a), to(b), length(len) {
        // A ray that starts inside a closed mesh meets its far faces from behind: not reported.
        m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    // Movers' capsules and static boxes are answered here exactly (crowds and walls make them the
    // common cases), and Bullet's general ray test is skipped for them.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!ObjectPasses(o, *filter)) {
            return false;
        }
        // Only standalone colliders take this path. A box that is a child of a body still goes
        // through Bullet, which reports the child index needed to resolve it.
        if (o->getUserIndex() == kKindCollider &&
            o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            AnswerBox(*o);
            return false;
        }
        if (o->getUserIndex() != kKindMover) {
            return true;
        }
        const MoverRec& m = *static_cast<const MoverRec*>(o->getUserPointer());
        float dist;
        btVector3 n;
        // The length cannot be zero here, because the ray queries return early for a zero
        // distance.
        btVector3 dir = (to - from) / length;
        // Half the straight part is half the height less the radius: height 1.8 and radius 0.3
        // give 0.6. A height below twice the radius gives 0, which makes the shape a sphere.
        if (RayUprightCapsule(from, dir, length, o->getWorldTransform().getOrigin(),
                              std::max(0.0f, m.desc.height * 0.5f - m.desc.radius), m.desc.radius, dist, n)) {
            // Bullet declares needsCollision const, yet the hit has to be stored from here. The
            // cast is valid because the ray queries create the callback as a non-const local.
            auto* self = const_cast<RayCallback*>(this);
            float f = dist / length;
            if (all || f < m_closestHitFraction) {
                QueryHit h;
                Endpoint e{nullptr, const_cast<MoverRec*>(&m)};
                FillHit(h, e, ToGlm(from + dir * dist), ToGlm(n), dist);
                // hasHit() looks at m_collisionObject, so without this a hit found here would be
                // reported as a miss.
                self->m_collisionObject = o;
                if (all) {
                    hits->push_back(h);
                } else {
                    self->m_closestHitFraction = f;
                    self->best = h;
                }
            }
        }
        return false;
    }
    // Static boxes (walls, floors, crates at rest: what bullets meet most) are answered here by
    // slabs, a tenth of the cost of Bullet's general convex cast.
    void AnswerBox(const btCollisionObject& o) const {
        // Bullet keeps a box's half extents reduced by the collision margin, so the margin is
        // added back to get the real faces.
        const btVector3 he =
            static_cast<const btBoxShape*>(o.getCollisionShape())->getHalfExtentsWithMargin();
        const btVector3 dir = (to - from) / length;
        float dist;
        btVector3 n;
        if (!RayBox(from, dir, length, o.getWorldTransform(), he, dist, n))
            return;
        Endpoint e = PhysicsWorld::Impl::Resolve(&o, -1);
        const float f = dist / length;
        // In closest mode an equal fraction loses, so the first of two equally near hits stays.
        if (!EndpointPasses(e, *filter) || (!all && f >= m_closestHitFraction))
            return;
        auto* self = const_cast<RayCallback*>(this);
        QueryHit h;
        FillHit(h, e, ToGlm(from + dir * dist), ToGlm(n), dist);
        self->m_collisionObject = &o;
        if (all) {
            hits->push_back(h);
        } else {
            self->m_closestHitFraction = f;
            self->best = h;
        }
    }
    // The returned fraction becomes the limit for the rest of Bullet's search. Returning
    // m_closestHitFraction unchanged, for a rejected hit or in all mode, keeps farther objects in
    // reach.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        const btCollisionObject* o = r.m_collisionObject;
        Endpoint e = PhysicsWorld::Impl::Resolve(o, ChildIndex(o, r.m_localShapeInfo));
        if (!EndpointPasses(e, *filter) || r.m_hitFraction * length <= kStartInside) {
            return m_closestHitFraction;
        }
        // Bullet may give the normal in the object's own frame, in which case it is turned into
        // world space first.
        btVector3 n =
            normalInWorld ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        QueryHit h;
        FillHit(h, e, ToGlm(from.lerp(to, r.m_hitFraction)), ToGlm(n.normalized()), r.m_hitFraction * length);
        m_collisionObject = o;
        if (all) {
            hits->push_back(h);
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        best = h;
        return r.m_hitFraction;
    }
};

// Has the same closest and all modes as RayCallback, but every shape goes through Bullet's convex
// sweep. The distance in a hit is how far the cast shape travelled, not the distance from its
// origin to the contact point.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const QueryFilter* filter;
    float length;
    bool all = false;
    // Needed because the base class's hasHit() checks for a lowered closest fraction, which never
    // happens in all mode.
    bool found = false;
    QueryHit best;
    std::vector<QueryHit>* hits = nullptr;

    SweepCallback(const QueryFilter& f, float len) : filter(&f), length(len) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const btCollisionObject* o = r.m_hitCollisionObject;
        Endpoint e = PhysicsWorld::Impl::Resolve(o, ChildIndex(o, r.m_localShapeInfo));
        // A cast that starts overlapping a collider meets it at once: that one is not reported.
        if (!EndpointPasses(e, *filter) || r.m_hitFraction * length <= kStartInside) {
            return m_closestHitFraction;
        }
        btVector3 n =
            normalInWorld ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        QueryHit h;
        // Despite its name, m_hitPointLocal is in world space for convex sweeps, so it is not
        // transformed.
        FillHit(h, e, ToGlm(r.m_hitPointLocal), ToGlm(n.normalized()), r.m_hitFraction * length);
        found = true;
        if (all) {
            hits->push_back(h);
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        best = h;
        return r.m_hitFraction;
    }
};

// Collects contact points between a probe and the world. One collider can produce several points,
// so the list holds repeats until SortAndUnique reduces it to one entry each.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const QueryFilter* filter;
    const btCollisionObject* self;
    btVector3 center;
    float sphereRadius; // > 0 for sphere queries: distance from the centre = radius + depth
    std::vector<QueryHit>* hits;

    OverlapCallback(const QueryFilter& f, const btCollisionObject* s, const btVector3& c, float r,
                    std::vector<QueryHit>* out)
        : filter(&f), self(s), center(c), sphereRadius(r), hits(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet may pass the probe as either object of the pair, so the other side, its child
        // index, its contact point and the normal's sign all follow from this test.
        bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObjectWrapper* other = selfFirst ? w1 : w0;
        int index = selfFirst ? index1 : index0;
        // A positive distance is a gap and a negative one is penetration depth. Gaps up to 1e-4
        // still count as touching.
        if (cp.getDistance() > 1e-4f) {
            return 0;
        }
        const btCollisionObject* o = other->getCollisionObject();
        Endpoint e = PhysicsWorld::Impl::Resolve(o, o->getUserIndex() == kKindBody ? index : -1);
        if (!EndpointPasses(e, *filter)) {
            return 0;
        }
        btVector3 onOther = selfFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
        // For a sphere of radius 2 sunk 0.5 into a collider, the distance is -0.5 and the result
        // 1.5. Penetration deeper than the radius is clamped to 0. Other shapes use the distance
        // from the probe's centre to the contact point.
        float d = sphereRadius > 0.0f ? std::max(0.0f, sphereRadius + cp.getDistance())
                                      : (onOther - center).length();
        QueryHit h;
        // Bullet's normal points from the second object to the first, so it is flipped when the
        // probe is second. The reported normal then points from the collider towards the probe.
        FillHit(h, e, ToGlm(onOther), ToGlm(cp.m_normalWorldOnB * (selfFirst ? 1.0f : -1.0f)), d);
        hits->push_back(h);
        return 0;
    }
};

// The direction need not be of unit length. Infinity is allowed as a distance and capped later,
// while NaN and negative values are refused.
bool CheckRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) {
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance < 0.0f) {
        return Refuse("query: bad origin, direction or distance");
    }
    // A direction of about 1e-6 or shorter cannot be normalised reliably, so the query finds
    // nothing, without going through Refuse.
    return glm::dot(direction, direction) > 1e-12f;
}

// "Unlimited" distances are capped where single precision still resolves the hit point.
float CapDistance(float d) {
    return std::isfinite(d) ? std::min(d, 1.0e5f) : 1.0e5f;
}

} // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           QueryHit* hit, const QueryFilter& filter) const {
    if (!CheckRay(origin, direction, maxDistance) || maxDistance == 0.0f) {
        return false;
    }
    // Must come before the end point is computed, as an infinite distance would give a non-finite
    // end.
    maxDistance = CapDistance(maxDistance);
    btVector3 from = ToBt(origin);
    btVector3 to = from + ToBt(glm::normalize(direction)) * maxDistance;
    RayCallback cb(filter, from, to, maxDistance);
    impl->world.rayTest(from, to, cb);
    if (!cb.hasHit()) {
        return false;
    }
    if (hit) {
        *hit = cb.best;
    }
    return true;
}

bool PhysicsWorld::Linecast(const glm::vec3& from, const glm::vec3& to, QueryHit* hit,
                            const QueryFilter& filter) const {
    if (!CheckVec(from, "line start") || !CheckVec(to, "line end")) {
        return false;
    }
    float len = glm::length(to - from);
    if (len <= 0.0f) {
        return false;
    }
    // The difference is passed unnormalised because Raycast normalises it. The distance cap
    // applies here too, so a line longer than 1e5 is tested only over its first 1e5 units.
    return Raycast(from, to - from, len, hit, filter);
}

// Appends to hits without clearing it and returns only the number added, nearest first.
int PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                             std::vector<QueryHit>& hits, const QueryFilter& filter) const {
    if (!CheckRay(origin, direction, maxDistance) || maxDistance == 0.0f) {
        return 0;
    }
    maxDistance = CapDistance(maxDistance);
    size_t start = hits.size();
    btVector3 from = ToBt(origin);
    btVector3 to = from + ToBt(glm::normalize(direction)) * maxDistance;
    RayCallback cb(filter, from, to, maxDistance);
    cb.all = true;
    cb.hits = &hits;
    impl->world.rayTest(from, to, cb);
    SortAndUnique(hits, start, *impl);
    return static_cast<int>(hits.size() - start);
}

// Both ends share one rotation, so the shape slides without turning. The direction must have
// passed CheckRay, and maxDistance must equal the length given to the callback, which turns
// fractions back into distances with it.
static bool Sweep(const PhysicsWorld::Impl& impl, const btConvexShape& shape, const btQuaternion& rot,
                  const glm::vec3& origin, const glm::vec3& direction, float maxDistance, SweepCallback& cb) {
    btTransform from(rot, ToBt(origin));
    btTransform to(rot, ToBt(origin + glm::normalize(direction) * maxDistance));
    impl.world.convexSweepTest(&shape, from, to, cb);
    return cb.found;
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                              float maxDistance, QueryHit* hit, const QueryFilter& filter) const {
    if (!CheckRay(origin, direction, maxDistance) || !CheckPositive(radius, "sphere cast radius") ||
        maxDistance == 0.0f) {
        return false;
    }
    maxDistance = CapDistance(maxDistance);
    btSphereShape sphere(radius);
    SweepCallback cb(filter, maxDistance);
    if (!Sweep(*impl, sphere, btQuaternion::getIdentity(), origin, direction, maxDistance, cb)) {
        return false;
    }
    if (hit) {
        *hit = cb.best;
    }
    return true;
}

int PhysicsWorld::SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                float maxDistance, std::vector<QueryHit>& hits,
                                const QueryFilter& filter) const {
    if (!CheckRay(origin, direction, maxDistance) || !CheckPositive(radius, "sphere cast radius") ||
        maxDistance == 0.0f) {
        return 0;
    }
    maxDistance = CapDistance(maxDistance);
    size_t start = hits.size();
    btSphereShape sphere(radius);
    SweepCallback cb(filter, maxDistance);
    // Both must be set before the sweep, as the callback writes through hits during it.
    cb.all = true;
    cb.hits = &hits;
    Sweep(*impl, sphere, btQuaternion::getIdentity(), origin, direction, maxDistance, cb);
    SortAndUnique(hits, start, *impl);
    return static_cast<int>(hits.size() - start);
}

// A capsule between two points as Bullet's y-axis capsule: its centre and its turn from +y.
static btQuaternion CapsuleFrame(const glm::vec3& p1, const glm::vec3& p2, float& halfLength) {
    glm::vec3 axis = p2 - p1;
    float len = glm::length(axis);
    halfLength = len * 0.5f;
    // Coinciding points have no axis to turn to. The half length is already set and close to 0, so
    // the capsule becomes practically a sphere and any rotation will do.
    if (len < 1e-6f) {
        return btQuaternion::getIdentity();
    }
    btVector3 up(0, 1, 0);
    btVector3 a = ToBt(axis / len);
    btVector3 c = up.cross(a);
    float d = up.dot(a);
    // The cross product vanishes when the axis is parallel to y and cannot serve as a rotation
    // axis. Pointing up needs no turn; pointing down takes a half turn about x.
    if (c.length2() < 1e-12f) {
        return d > 0 ? btQuaternion::getIdentity() : btQuaternion(btVector3(1, 0, 0), SIMD_PI);
    }
    // For points (0, 0, 0) and (2, 0, 0) the axis is +x, the cross product is -z and d is 0, which
    // gives a quarter turn about -z that carries +y to +x. The clamp keeps rounding from pushing
    // acos outside its range.
    return btQuaternion(c.normalized(), std::acos(std::clamp(d, -1.0f, 1.0f)));
}

bool PhysicsWorld::CapsuleCast(const glm::vec3& p1, const glm::vec3& p2, float radius,
                               const glm::vec3& direction, float maxDistance, QueryHit* hit,
                               const QueryFilter& filter) const {
    if (!CheckRay(p1, direction, maxDistance) || !CheckVec(p2, "capsule point") ||
        !CheckPositive(radius, "capsule cast radius") || maxDistance == 0.0f) {
        return false;
    }
    maxDistance = CapDistance(maxDistance);
    float half;
    btQuaternion rot = CapsuleFrame(p1, p2, half);
    // Bullet's capsule height is the distance between the cap centres without the radii, so it
    // equals the distance between p1 and p2.
    btCapsuleShape capsule(radius, half * 2.0f);
    SweepCallback cb(filter, maxDistance);
    if (!Sweep(*impl, capsule, rot, (p1 + p2) * 0.5f, direction, maxDistance, cb)) {
        return false;
    }
    if (hit) {
        *hit = cb.best;
    }
    return true;
}

// The probe is a temporary object that is never added to the world, so it needs no removal. It
// only points to the shape, which must outlive this call.
static int Overlap(const PhysicsWorld::Impl& impl, btCollisionShape& shape, const btTransform& pose,
                   float sphereRadius, std::vector<QueryHit>& hits, const QueryFilter& filter) {
    size_t start = hits.size();
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(pose);
    OverlapCallback cb(filter, &probe, pose.getOrigin(), sphereRadius, &hits);
    // Bullet's contactTest is not a const member, although the public overlap queries are.
    const_cast<btDiscreteDynamicsWorld&>(impl.world).contactTest(&probe, cb);
    SortAndUnique(hits, start, impl);
    return static_cast<int>(hits.size() - start);
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::vector<QueryHit>& hits,
                                const QueryFilter& filter) const {
    if (!CheckVec(center, "overlap centre") || !CheckPositive(radius, "overlap radius")) {
        return 0;
    }
    btSphereShape sphere(radius);
    // Passing the radius makes the callback derive distances from penetration depth; the box and
    // capsule queries pass 0 to measure to the contact point instead.
    return Overlap(*impl, sphere, btTransform(btQuaternion::getIdentity(), ToBt(center)), radius, hits,
                   filter);
}

int PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                             std::vector<QueryHit>& hits, const QueryFilter& filter) const {
    // Checking the smallest half extent is enough to cover all three.
    if (!CheckVec(center, "overlap centre") || !CheckVec(halfExtents, "overlap size") ||
        !CheckPositive(std::min({halfExtents.x, halfExtents.y, halfExtents.z}), "overlap size") ||
        !CheckQuat(rotation, "overlap rotation")) {
        return 0;
    }
    btBoxShape box(ToBt(halfExtents));
    return Overlap(*impl, box, ToBt(center, glm::normalize(rotation)), 0.0f, hits, filter);
}

int PhysicsWorld::OverlapCapsule(const glm::vec3& p1, const glm::vec3& p2, float radius,
                                 std::vector<QueryHit>& hits, const QueryFilter& filter) const {
    if (!CheckVec(p1, "capsule point") || !CheckVec(p2, "capsule point") ||
        !CheckPositive(radius, "capsule radius")) {
        return 0;
    }
    float half;
    btQuaternion rot = CapsuleFrame(p1, p2, half);
    btCapsuleShape capsule(radius, half * 2.0f);
    return Overlap(*impl, capsule, btTransform(rot, ToBt((p1 + p2) * 0.5f)), 0.0f, hits, filter);
}

// Refused input also gives false, so the result alone does not tell an empty place from a bad
// argument. The full overlap is collected first; there is no early exit at the first hit.
bool PhysicsWorld::CheckSphere(const glm::vec3& center, float radius, const QueryFilter& filter) const {
    std::vector<QueryHit> hits;
    return OverlapSphere(center, radius, hits, filter) > 0;
}

bool PhysicsWorld::CheckCapsule(const glm::vec3& p1, const glm::vec3& p2, float radius,
                                const QueryFilter& filter) const {
    std::vector<QueryHit> hits;
    return OverlapCapsule(p1, p2, radius, hits, filter) > 0;
}

} // namespace dz

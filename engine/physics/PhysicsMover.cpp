// The character mover: a vertical capsule moved by collide-and-slide on Bullet convex sweeps.
//
// A move runs three passes, as players expect from first-person movers: up (the asked upward part
// plus, when walking on ground, a lift of the step offset), sideways (collide and slide), and down
// (the asked downward part plus the lift taken back). Sweeps use the capsule grown by the skin
// width, so the real capsule keeps that gap to what it touches. Candidates are gathered once per
// move from the broadphase and each pass sweeps only those whose bounds it reaches.

#include "engine/physics/PhysicsInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

namespace dz {

namespace {

constexpr float kBackOff = 0.001f;    // stop this far short of a hit along the motion
constexpr float kGroundProbe = 0.02f; // how far a zero move looks for ground below
constexpr int kMaxSlides = 4;

struct Candidates : btBroadphaseAabbCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    const MoverRec* self = nullptr;
    std::vector<btCollisionObject*> solids;
    std::vector<btVector3> solidMin, solidMax; // the shapes' own bounds, tighter than the proxies'
    std::vector<btCollisionObject*> triggers;

    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o == self->object.get()) {
            return true;
        }
        // Both ways, as the step's pairs: a body that detects no collisions has an empty mask.
        if (!(impl->layerMatrix[self->desc.layer] & proxy->m_collisionFilterGroup) ||
            !(proxy->m_collisionFilterMask & impl->GroupOf(self->desc.layer))) {
            return true;
        }
        Endpoint e;
        uint64_t group = 0;
        switch (o->getUserIndex()) {
        case kKindCollider:
            e.collider = static_cast<ColliderRec*>(o->getUserPointer());
            group = e.collider->body ? e.collider->body->desc.group : 0;
            break;
        case kKindBody: {
            const auto* b = static_cast<const BodyRec*>(o->getUserPointer());
            if (b->children.empty()) {
                return true; // a body with no solid collider
            }
            e.collider = b->children[0];
            group = b->desc.group;
            break;
        }
        case kKindMover:
            e.mover = static_cast<MoverRec*>(o->getUserPointer());
            group = e.mover->desc.group;
            break;
        default:
            return true;
        }
        if (group != 0 && group == self->desc.group) {
            return true; // its own figure's bones
        }
        if (!impl->ignored.empty()) {
            Endpoint me{nullptr, const_cast<MoverRec*>(self)};
            if (o->getUserIndex() == kKindBody) {
                for (ColliderRec* c : static_cast<BodyRec*>(o->getUserPointer())->children) {
                    if (impl->EndpointsIgnored(me, Endpoint{c, nullptr})) {
                        return true;
                    }
                }
            } else if (impl->EndpointsIgnored(me, e)) {
                return true;
            }
        }
        if (e.collider && e.collider->desc.trigger) {
            triggers.push_back(o);
        } else {
            solids.push_back(o);
            btVector3 mn, mx;
            o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
            solidMin.push_back(mn - btVector3(1e-4f, 1e-4f, 1e-4f));
            solidMax.push_back(mx + btVector3(1e-4f, 1e-4f, 1e-4f));
        }
        return true;
    }
};

struct SweepResult {
    bool hit = false;
    float fraction = 1.0f;
    btVector3 point, normal;
    const btCollisionObject* object = nullptr;
    int child = -1;
};

// Closest hit whose normal opposes the motion: touching surfaces we move along or away from
// are not in the way.
struct MoverSweepCallback : btCollisionWorld::ConvexResultCallback {
    btVector3 dir;
    SweepResult* out;
    bool any = false; // triggers: every hit counts, the first one is enough
    MoverSweepCallback(const btVector3& d, SweepResult* r) : dir(d), out(r) {}
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (!any && n.dot(dir) > -1e-3f) {
            return m_closestHitFraction;
        }
        if (r.m_hitFraction > m_closestHitFraction && out->hit) {
            return m_closestHitFraction;
        }
        out->hit = true;
        out->fraction = r.m_hitFraction;
        out->point = r.m_hitPointLocal;
        out->normal = n.normalized();
        out->object = r.m_hitCollisionObject;
        out->child = r.m_hitCollisionObject->getUserIndex() == kKindBody && r.m_localShapeInfo
                         ? r.m_localShapeInfo->m_triangleIndex
                         : -1;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

bool AabbOverlap(const btVector3& amin, const btVector3& amax, const btVector3& bmin, const btVector3& bmax) {
    return amin.x() <= bmax.x() && amax.x() >= bmin.x() && amin.y() <= bmax.y() && amax.y() >= bmin.y() &&
           amin.z() <= bmax.z() && amax.z() >= bmin.z();
}

struct MoveContext {
    PhysicsWorld::Impl* impl;
    MoverRec* m;
    btCapsuleShape* sweepShape; // grown by the skin
    float halfSegment;          // half the distance between the two cap centres
    float sweepRadius;
    float cosSlope;
    float feetY;             // bottom of the grown capsule at the start of the move
    float climbable;         // contacts up to this height above the feet may be slid up
    float liftedOnly = 0.0f; // sideways contacts above this height only the step lift could meet
    bool liftMattered = false;
    glm::vec3 moveDir;
    float travelled = 0.0f;
    uint8_t flags = 0;
    bool keepHits = true;
    const Candidates* cand = nullptr;

    SweepResult Sweep(const btVector3& from, const btVector3& to) const {
        SweepResult best;
        btVector3 motion = to - from;
        float len = motion.length();
        if (len < 1e-7f) {
            return best;
        }
        btVector3 dir = motion / len;
        btVector3 ext(sweepRadius, halfSegment + sweepRadius, sweepRadius);
        btVector3 smin = from - ext, smax = from + ext;
        smin.setMin(to - ext);
        smax.setMax(to + ext);
        btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
        // Sideways and upward passes skip the ground under the capsule this way.
        for (size_t i = 0; i < cand->solids.size(); ++i) {
            btCollisionObject* o = cand->solids[i];
            if (!AabbOverlap(smin, smax, cand->solidMin[i], cand->solidMax[i])) {
                continue;
            }
            if (dir.y() < -0.9999f && o->getUserIndex() == kKindCollider) {
                bool hit;
                float f;
                if (DropOntoUprightBox(from, len, halfSegment, sweepRadius, *o, hit, f)) {
                    if (hit && (!best.hit || f < best.fraction)) {
                        best.hit = true;
                        best.fraction = f;
                        best.point = btVector3(from.x(), from.y() - halfSegment - sweepRadius, from.z()) +
                                     dir * (f * len);
                        best.normal = btVector3(0, 1, 0);
                        best.object = o;
                        best.child = -1;
                    }
                    continue;
                }
            }
            if (o->getUserIndex() == kKindMover) {
                // The other's capsule is read from its shape, which gathering it just touched, not
                // from its record (its half segment is height / 2 − radius, the same number).
                const auto* other = static_cast<const btCapsuleShape*>(o->getCollisionShape());
                float f;
                btVector3 n, pt;
                if (SweepUprightCapsules(from, to, halfSegment, sweepRadius,
                                         o->getWorldTransform().getOrigin(), other->getHalfHeight(),
                                         other->getRadius(), f, n, pt) &&
                    n.dot(dir) <= -1e-3f && (!best.hit || f < best.fraction)) {
                    best.hit = true;
                    best.fraction = f;
                    best.point = pt;
                    best.normal = n;
                    best.object = o;
                    best.child = -1;
                }
                continue;
            }
            SweepResult r;
            MoverSweepCallback cb(dir, &r);
            btCollisionWorld::objectQuerySingle(sweepShape, a, b, o, o->getCollisionShape(),
                                                o->getWorldTransform(), cb, 0.0f);
            if (r.hit && (!best.hit || r.fraction < best.fraction)) {
                best = r;
            }
        }
        return best;
    }

    void Record(const SweepResult& r, const btVector3& center) {
        float lower = center.y() - halfSegment;
        float upper = center.y() + halfSegment;
        float py = r.point.y();
        if (py < lower - 1e-3f) {
            flags |= kMoverBelow;
        } else if (py > upper + 1e-3f) {
            flags |= kMoverAbove;
        } else {
            flags |= kMoverSides;
        }
        if (!keepHits) {
            return;
        }
        Endpoint e = PhysicsWorld::Impl::Resolve(r.object, r.child);
        for (const MoverHitInfo& h : m->hits) {
            if ((e.collider && h.collider == e.collider->id) || (e.mover && h.mover == e.mover->id)) {
                return;
            }
        }
        MoverHitInfo h;
        h.collider = e.collider ? e.collider->id : 0;
        h.mover = e.mover ? e.mover->id : 0;
        h.user = e.collider ? e.collider->desc.user : (e.mover ? e.mover->desc.user : 0);
        BodyRec* body = e.collider ? e.collider->body : nullptr;
        h.body = body ? body->id : 0;
        h.bodyUser = body ? body->desc.user : 0;
        h.point = ToGlm(r.point);
        h.normal = ToGlm(r.normal);
        h.moveDirection = moveDir;
        h.moveLength = travelled;
        m->hits.push_back(h);
    }

    bool Walkable(const btVector3& n) const { return n.y() >= cosSlope - 1e-4f; }

    // The capsule meets an edge with a slanted contact normal even when the ground there is
    // flat; a short ray just past the contact reads the surface itself.
    btVector3 SurfaceNormal(const SweepResult& r) const {
        btVector3 into(-r.normal.x(), 0.0f, -r.normal.z());
        if (into.length2() > 1e-8f) {
            into.normalize();
        }
        btVector3 from = r.point + into * 0.01f + btVector3(0, 0.05f, 0);
        btVector3 to = from - btVector3(0, 0.1f, 0);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to),
                                        const_cast<btCollisionObject*>(r.object),
                                        r.object->getCollisionShape(), r.object->getWorldTransform(), cb);
        if (!cb.hasHit() || cb.m_closestHitFraction <= 0.0f) {
            return r.normal;
        }
        return cb.m_hitNormalWorld.normalized();
    }

    // Collide and slide. Sideways, steep surfaces and anything above step height act as walls
    // (their normal laid flat), so the pass never climbs what the step and slope rules forbid.
    // Downward, walkable ground ends the pass; steep ground is slid along.
    btVector3 Slide(btVector3 p, btVector3 motion, bool down, bool* landedSteep) {
        btVector3 planes[kMaxSlides];
        int planeCount = 0;
        const btVector3 original = motion;
        for (int i = 0; i < kMaxSlides && motion.length2() > 1e-12f; ++i) {
            SweepResult r = Sweep(p, p + motion);
            if (!r.hit) {
                travelled += motion.length();
                p += motion;
                break;
            }
            float len = motion.length();
            btVector3 dir = motion / len;
            float travel = std::max(0.0f, r.fraction * len - kBackOff);
            p += dir * travel;
            travelled += travel;
            Record(r, p);
            btVector3 n = r.normal;
            if (down) {
                // Standing on an edge counts as ground only for edges the step rule allows.
                bool edge = n.y() > 0.3f && r.point.y() < p.y() - halfSegment - 0.3f * sweepRadius &&
                            r.point.y() - feetY <= climbable;
                if (Walkable(n) || (edge && Walkable(SurfaceNormal(r)))) {
                    if (landedSteep) {
                        *landedSteep = false;
                    }
                    break;
                }
                if (landedSteep) {
                    *landedSteep = n.y() > 0.0f;
                }
            } else if (!Walkable(n) || r.point.y() - feetY > climbable) {
                // Met from below (a ceiling edge), high up where only the lifted capsule reaches.
                liftMattered |= r.point.y() > liftedOnly && r.normal.y() < 0.05f;
                n.setY(0.0f);
                if (n.length2() < 1e-8f) {
                    break; // a flat ceiling or floor met sideways: nothing to slide along
                }
                n.normalize();
            }
            btVector3 rest = dir * (len - travel);
            rest -= n * rest.dot(n);
            if (planeCount == 1 && rest.dot(planes[0]) < 0.0f) {
                // Two planes: slide along their crease.
                btVector3 crease = planes[0].cross(n);
                if (crease.length2() < 1e-8f) {
                    break;
                }
                crease.normalize();
                rest = crease * crease.dot(rest);
            } else if (planeCount >= 2) {
                break;
            }
            // Never slide back against the asked motion.
            if (rest.dot(original) <= 0.0f && !down) {
                break;
            }
            planes[planeCount++] = n;
            motion = rest;
        }
        return p;
    }
};

} // namespace

namespace {

// Smallest root in [0, 1] of a t^2 + b t + c = 0 (c <= 0 means inside at t = 0, not asked here).
bool FirstRoot(float a, float b, float c, float& t) {
    if (a < 1e-12f) {
        return false;
    }
    float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) {
        return false;
    }
    t = (-b - std::sqrt(disc)) / (2.0f * a);
    return t >= 0.0f && t <= 1.0f;
}

} // namespace

bool SweepUprightCapsules(const btVector3& from, const btVector3& to, float ha, float ra, const btVector3& cb,
                          float hb, float rb, float& fraction, btVector3& normal, btVector3& point) {
    const float R = ra + rb;
    const btVector3 d = to - from;
    // Closest points of the two axes at time t, and whether the heights overlap.
    auto closest = [&](float t, btVector3& onA, btVector3& onB) {
        btVector3 ca = from + d * t;
        float aLo = ca.y() - ha, aHi = ca.y() + ha, bLo = cb.y() - hb, bHi = cb.y() + hb;
        float y;
        if (aLo > bHi) {
            onA = btVector3(ca.x(), aLo, ca.z());
            onB = btVector3(cb.x(), bHi, cb.z());
            return;
        }
        if (bLo > aHi) {
            onA = btVector3(ca.x(), aHi, ca.z());
            onB = btVector3(cb.x(), bLo, cb.z());
            return;
        }
        y = 0.5f * (std::max(aLo, bLo) + std::min(aHi, bHi));
        onA = btVector3(ca.x(), y, ca.z());
        onB = btVector3(cb.x(), y, cb.z());
    };
    auto finish = [&](float t) {
        btVector3 onA, onB;
        closest(t, onA, onB);
        btVector3 n = onA - onB;
        if (n.length2() < 1e-12f) {
            n = d.length2() > 1e-12f ? -d.normalized() : btVector3(0, 1, 0);
        }
        normal = n.normalized();
        point = onB + normal * rb;
        fraction = t;
    };
    btVector3 a0, b0;
    closest(0.0f, a0, b0);
    if ((a0 - b0).length2() < R * R) {
        finish(0.0f);
        return normal.dot(d) < 0.0f;
    }
    float best = 2.0f, t;
    // The straight parts side by side: horizontal distance reaches R while the heights overlap.
    btVector3 h0(from.x() - cb.x(), 0.0f, from.z() - cb.z()), dh(d.x(), 0.0f, d.z());
    if (FirstRoot(dh.dot(dh), 2.0f * h0.dot(dh), h0.dot(h0) - R * R, t)) {
        float y = from.y() + d.y() * t;
        if (y - ha <= cb.y() + hb && cb.y() - hb <= y + ha) {
            best = t;
        }
    }
    // End caps: A's bottom on B's top, A's top under B's bottom.
    for (int side = 0; side < 2; ++side) {
        btVector3 q0 = side == 0 ? (from - btVector3(0, ha, 0)) - (cb + btVector3(0, hb, 0))
                                 : (from + btVector3(0, ha, 0)) - (cb - btVector3(0, hb, 0));
        if (FirstRoot(d.dot(d), 2.0f * q0.dot(d), q0.dot(q0) - R * R, t) && t < best) {
            float y = from.y() + d.y() * t;
            bool valid = side == 0 ? y - ha >= cb.y() + hb - 1e-5f : y + ha <= cb.y() - hb + 1e-5f;
            if (valid) {
                best = t;
            }
        }
    }
    if (best > 1.0f) {
        return false;
    }
    finish(best);
    return true;
}

bool DropOntoUprightBox(const btVector3& from, float drop, float halfSegment, float radius,
                        const btCollisionObject& o, bool& hit, float& fraction) {
    const btCollisionShape* shape = o.getCollisionShape();
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
        return false;
    }
    const btTransform& t = o.getWorldTransform();
    if (std::fabs(t.getBasis().getColumn(1).y()) < 0.9999f) {
        return false;
    }
    btVector3 he = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    btVector3 local = t.invXform(from);
    if (std::fabs(local.x()) > he.x() || std::fabs(local.z()) > he.z()) {
        return false; // not over the top face: the general sweep decides
    }
    float top = t.getOrigin().y() + std::fabs(t.getBasis().getColumn(1).y()) * he.y();
    float sphere = from.y() - halfSegment;
    if (sphere < top) {
        return false; // its lowest cap is already into the box
    }
    float gap = sphere - radius - top;
    hit = gap <= drop;
    fraction = std::max(0.0f, gap) / drop;
    return true;
}

std::shared_ptr<btCapsuleShape> PhysicsWorld::Impl::CapsuleFor(float radius, float height) {
    for (size_t i = 0; i < moverShapes.size();) {
        std::shared_ptr<btCapsuleShape> shape = moverShapes[i].shape.lock();
        if (!shape) {
            moverShapes[i] = std::move(moverShapes.back());
            moverShapes.pop_back();
            continue;
        }
        if (moverShapes[i].radius == radius && moverShapes[i].height == height) {
            return shape;
        }
        ++i;
    }
    auto shape = std::make_shared<btCapsuleShape>(radius, std::max(0.0f, height - 2.0f * radius));
    moverShapes.push_back({radius, height, shape});
    return shape;
}

MoverId PhysicsWorld::CreateMover(const MoverDesc& desc) {
    if (!Finite(desc.position) || !Finite(desc.radius) || desc.radius <= 0.0f || !Finite(desc.height) ||
        desc.height <= 0.0f || !Finite(desc.slopeLimit) || !Finite(desc.stepOffset) ||
        !Finite(desc.skinWidth) || !Finite(desc.minMoveDistance) || desc.layer < 0 ||
        desc.layer >= kPhysicsLayerCount) {
        Refuse("mover: bad settings, mover not created");
        return 0;
    }
    auto rec = std::make_unique<MoverRec>();
    rec->desc = desc;
    rec->desc.height = std::max(desc.height, 2.0f * desc.radius);
    rec->desc.skinWidth = std::max(0.0f, desc.skinWidth);
    rec->desc.stepOffset = std::max(0.0f, desc.stepOffset);
    rec->desc.minMoveDistance = std::max(0.0f, desc.minMoveDistance);
    rec->desc.slopeLimit = std::clamp(desc.slopeLimit, 0.0f, 180.0f);
    rec->serial = impl->nextSerial++;
    rec->shape = impl->CapsuleFor(rec->desc.radius, rec->desc.height);
    rec->object = std::make_unique<btCollisionObject>();
    rec->object->setCollisionShape(rec->shape.get());
    rec->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    rec->object->forceActivationState(ISLAND_SLEEPING); // see PlaceMover
    rec->object->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(desc.position)));
    rec->object->setInterpolationWorldTransform(rec->object->getWorldTransform());
    MoverRec* m = rec.get();
    MoverId id = impl->movers.Add(std::move(rec));
    m->object->setUserPointer(m);
    m->object->setUserIndex(kKindMover);
    if (m->desc.enabled) {
        impl->world.addCollisionObject(m->object.get(), static_cast<int>(impl->GroupOf(m->desc.layer)),
                                       static_cast<int>(impl->layerMatrix[m->desc.layer]));
        m->inWorld = true;
    }
    return id;
}

void PhysicsWorld::DestroyMover(MoverId id) {
    MoverRec* m = impl->movers.Get(id);
    if (!m) {
        return;
    }
    impl->DropPairsOf(m, true);
    if (m->inWorld) {
        impl->world.removeCollisionObject(m->object.get());
    }
    for (auto it = impl->ignored.begin(); it != impl->ignored.end();) {
        it = (it->first == m || it->second == m) ? impl->ignored.erase(it) : std::next(it);
    }
    impl->movers.Remove(id);
}

bool PhysicsWorld::IsMover(MoverId id) const {
    return impl->movers.Get(id) != nullptr;
}

#define DZ_MOVER(ret)                                                                                        \
    MoverRec* m = impl->movers.Get(id);                                                                      \
    if (!m) {                                                                                                \
        return ret;                                                                                          \
    }

// The broadphase keeps a mover in a box a little larger than its capsule and is only told when
// the capsule leaves it: a crowd of movers would otherwise re-sort the tree on every move. The
// capsule's object stays "asleep" so the step does not shrink the box back (the bodies and
// trigger volumes it meets are awake, which is all a pair needs).
constexpr float kMoverBoxSlack = 0.25f;

// Only the world transform is written: Bullet reads the interpolation transform of rigid bodies
// alone, and a crowd's movers would write another line each for nothing.
static void PlaceMover(PhysicsWorld::Impl& impl, MoverRec& m, const btVector3& p) {
    m.object->getWorldTransform().setOrigin(p);
    btBroadphaseProxy* proxy = m.object->getBroadphaseHandle();
    if (!m.inWorld || !proxy) {
        return;
    }
    btVector3 mn, mx;
    m.shape->getAabb(m.object->getWorldTransform(), mn, mx);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    mn -= threshold;
    mx += threshold;
    const btVector3& fmn = proxy->m_aabbMin;
    const btVector3& fmx = proxy->m_aabbMax;
    if (mn.x() >= fmn.x() && mn.y() >= fmn.y() && mn.z() >= fmn.z() && mx.x() <= fmx.x() &&
        mx.y() <= fmx.y() && mx.z() <= fmx.z()) {
        return;
    }
    const btVector3 slack(kMoverBoxSlack, kMoverBoxSlack, kMoverBoxSlack);
    impl.broadphase.setAabb(proxy, mn - slack, mx + slack, &impl.dispatcher);
}

void PhysicsWorld::SetMoverPosition(MoverId id, const glm::vec3& center) {
    DZ_MOVER();
    if (!CheckVec(center, "mover position")) {
        return;
    }
    PlaceMover(*impl, *m, ToBt(center));
    m->needsDepenetration = true;
}

glm::vec3 PhysicsWorld::MoverPosition(MoverId id) const {
    DZ_MOVER(glm::vec3(0.0f));
    return ToGlm(m->object->getWorldTransform().getOrigin());
}

void PhysicsWorld::SetMoverShape(MoverId id, float radius, float height) {
    DZ_MOVER();
    if (!CheckPositive(radius, "mover radius") || !CheckPositive(height, "mover height")) {
        return;
    }
    height = std::max(height, 2.0f * radius);
    if (radius == m->desc.radius && height == m->desc.height) {
        return;
    }
    m->desc.radius = radius;
    m->desc.height = height;
    if (m->inWorld) {
        impl->world.removeCollisionObject(m->object.get());
    }
    m->shape = impl->CapsuleFor(radius, height);
    m->object->setCollisionShape(m->shape.get());
    if (m->inWorld) {
        impl->world.addCollisionObject(m->object.get(), static_cast<int>(impl->GroupOf(m->desc.layer)),
                                       static_cast<int>(impl->layerMatrix[m->desc.layer]));
    }
    m->needsDepenetration = true;
}

void PhysicsWorld::SetMoverSettings(MoverId id, float slopeLimit, float stepOffset, float skinWidth,
                                    float minMoveDistance) {
    DZ_MOVER();
    if (!Finite(slopeLimit) || !Finite(stepOffset) || !Finite(skinWidth) || !Finite(minMoveDistance)) {
        Refuse("mover settings: not finite");
        return;
    }
    m->desc.slopeLimit = std::clamp(slopeLimit, 0.0f, 180.0f);
    m->desc.stepOffset = std::max(0.0f, stepOffset);
    m->desc.skinWidth = std::max(0.0f, skinWidth);
    m->desc.minMoveDistance = std::max(0.0f, minMoveDistance);
}

void PhysicsWorld::SetMoverEnabled(MoverId id, bool enabled) {
    DZ_MOVER();
    if (m->desc.enabled == enabled) {
        return;
    }
    m->desc.enabled = enabled;
    if (!enabled) {
        impl->DropPairsOf(m, true);
        if (m->inWorld) {
            impl->world.removeCollisionObject(m->object.get());
            m->inWorld = false;
        }
        m->flags = 0;
        m->velocity = glm::vec3(0.0f);
    } else {
        impl->world.addCollisionObject(m->object.get(), static_cast<int>(impl->GroupOf(m->desc.layer)),
                                       static_cast<int>(impl->layerMatrix[m->desc.layer]));
        m->inWorld = true;
        m->needsDepenetration = true;
    }
}

void PhysicsWorld::SetMoverLayer(MoverId id, int layer) {
    DZ_MOVER();
    if (layer < 0 || layer >= kPhysicsLayerCount) {
        Refuse("mover: layer must be 0..31");
        return;
    }
    m->desc.layer = layer;
    if (m->inWorld) {
        impl->RefreshPairs(m->object.get());
    }
}

void PhysicsWorld::SetMoverGroup(MoverId id, uint64_t group) {
    DZ_MOVER();
    if (m->desc.group == group) {
        return;
    }
    m->desc.group = group;
    if (m->inWorld) {
        impl->RefilterPairs(m->object.get());
    }
}

const MoverDesc& PhysicsWorld::MoverSettings(MoverId id) const {
    static const MoverDesc none;
    DZ_MOVER(none);
    return m->desc;
}

uint8_t PhysicsWorld::MoverFlagsOf(MoverId id) const {
    DZ_MOVER(0);
    return m->flags;
}

bool PhysicsWorld::IsGrounded(MoverId id) const {
    DZ_MOVER(false);
    return (m->flags & kMoverBelow) != 0;
}

glm::vec3 PhysicsWorld::MoverVelocity(MoverId id) const {
    DZ_MOVER(glm::vec3(0.0f));
    return m->velocity;
}

const std::vector<MoverHitInfo>& PhysicsWorld::LastMoveHits(MoverId id) const {
    static const std::vector<MoverHitInfo> none;
    DZ_MOVER(none);
    return m->hits;
}

// Pushes the real capsule out of what it overlaps (after a resize, teleport or switch-on).
static void Depenetrate(PhysicsWorld::Impl& impl, MoverRec& m,
                        const std::vector<btCollisionObject*>& solids) {
    struct Push : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* self;
        btVector3 push{0, 0, 0};
        float deepest = 0.0f;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            float depth = -cp.getDistance();
            if (depth <= 0.0f) {
                return 0;
            }
            btVector3 n = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            if (depth > deepest) {
                deepest = depth;
                push = n * depth;
            }
            return 0;
        }
    };
    for (int iter = 0; iter < 4; ++iter) {
        btVector3 total(0, 0, 0);
        bool any = false;
        for (btCollisionObject* o : solids) {
            Push cb;
            cb.self = m.object.get();
            impl.world.contactPairTest(m.object.get(), o, cb);
            if (cb.deepest > 0.0f) {
                total += cb.push;
                any = true;
            }
        }
        if (!any) {
            break;
        }
        PlaceMover(impl, m, m.object->getWorldTransform().getOrigin() + total * 1.001f);
    }
    m.needsDepenetration = false;
}

uint8_t PhysicsWorld::Move(MoverId id, const glm::vec3& displacement, float frameTime, bool keepHits) {
    DZ_MOVER(0);
    if (!m->desc.enabled) {
        return 0;
    }
    if (!Finite(displacement) || !Finite(frameTime) || frameTime < 0.0f) {
        Refuse("mover move: bad displacement or frame time");
        return m->flags;
    }
    m->hits.clear();
    Impl& w = *impl;
    const MoverDesc& d = m->desc;
    btVector3 start = m->object->getWorldTransform().getOrigin();
    float len = glm::length(displacement);
    bool still = len < d.minMoveDistance || len == 0.0f || frameTime == 0.0f;

    float sweepRadius = d.radius + d.skinWidth;
    float halfSegment = std::max(0.0f, d.height * 0.5f - d.radius);
    btCapsuleShape sweepShape(sweepRadius, halfSegment * 2.0f);

    // Everything this move could reach, gathered once.
    // Sideways it goes at most the asked horizontal length (sliding only shortens it); up at
    // most the rise and the step lift, down the fall and the lift.
    float side = std::sqrt(displacement.x * displacement.x + displacement.z * displacement.z) + 0.05f;
    float upReach = std::max(0.0f, displacement.y) + d.stepOffset + 0.05f;
    float downReach = std::max(0.0f, -displacement.y) + d.stepOffset + kGroundProbe + 0.05f;
    btVector3 ext(sweepRadius, halfSegment + sweepRadius, sweepRadius);
    btVector3 bmin = start - ext - btVector3(side, downReach, side);
    btVector3 bmax = start + ext + btVector3(side, upReach, side);
    thread_local Candidates cand;
    cand.impl = &w;
    cand.self = m;
    cand.solids.clear();
    cand.solidMin.clear();
    cand.solidMax.clear();
    cand.triggers.clear();
    w.broadphase.aabbTest(bmin, bmax, cand);

    if (m->needsDepenetration) {
        Depenetrate(w, *m, cand.solids);
        start = m->object->getWorldTransform().getOrigin();
    }

    MoveContext ctx;
    ctx.impl = &w;
    ctx.m = m;
    ctx.sweepShape = &sweepShape;
    ctx.halfSegment = halfSegment;
    ctx.sweepRadius = sweepRadius;
    ctx.cosSlope = std::cos(glm::radians(d.slopeLimit));
    ctx.moveDir = glm::vec3(0.0f);
    ctx.cand = &cand;
    ctx.keepHits = keepHits;
    ctx.feetY = start.y() - halfSegment - sweepRadius;
    ctx.climbable = std::max(d.stepOffset, sweepRadius * (1.0f - ctx.cosSlope)) + 1e-3f;
    ctx.liftedOnly = start.y() + halfSegment + 0.02f;

    if (still) {
        // No motion: keep the place, read velocity zero, and look for ground just below.
        SweepResult r = ctx.Sweep(start, start - btVector3(0, kGroundProbe, 0));
        m->flags = r.hit ? kMoverBelow : 0;
        m->velocity = glm::vec3(0.0f);
        return m->flags;
    }
    ctx.moveDir = displacement / len;

    const btVector3 up(0, 1, 0);
    const bool wasGrounded = (m->flags & kMoverBelow) != 0;
    btVector3 horizontal(displacement.x, 0.0f, displacement.z);
    float rise = std::max(0.0f, displacement.y);
    float fall = std::max(0.0f, -displacement.y);

    auto attempt = [&](bool allowStep, bool* steepLanding) {
        ctx.flags = 0;
        ctx.liftMattered = false;
        ctx.travelled = 0.0f;
        m->hits.clear();
        btVector3 p = start;
        float stepLift = (allowStep && wasGrounded && horizontal.length2() > 1e-12f) ? d.stepOffset : 0.0f;
        float stepUsed = 0.0f;
        float lift = rise + stepLift;
        if (lift > 0.0f) {
            SweepResult r = ctx.Sweep(p, p + up * lift);
            float travel = r.hit ? std::max(0.0f, r.fraction * lift - kBackOff) : lift;
            p += up * travel;
            if (r.hit && travel < rise) {
                ctx.Record(r, p); // the asked rise met a ceiling
            }
            ctx.travelled += std::min(travel, rise);
            stepUsed = std::max(0.0f, travel - rise);
        }
        if (horizontal.length2() > 1e-12f) {
            p = ctx.Slide(p, horizontal, false, nullptr);
        }
        float drop = fall + stepUsed;
        *steepLanding = false;
        if (drop > 0.0f) {
            p = ctx.Slide(p, -up * drop, true, steepLanding);
        }
        return p;
    };

    bool steep = false;
    btVector3 end = attempt(true, &steep);
    bool lifted = wasGrounded && d.stepOffset > 0.0f && horizontal.length2() > 1e-12f;
    if (lifted && ((steep && end.y() > start.y() + 1e-4f) || ctx.liftMattered)) {
        // The lift either put us onto ground too steep to stand on, or the lifted capsule met
        // something high up that it alone could meet (a low ceiling's edge): try the walk without
        // the lift and keep that when it must be used or gets further.
        bool steepLanding = steep && end.y() > start.y() + 1e-4f;
        uint8_t liftedFlags = ctx.flags;
        float liftedTravel = ctx.travelled;
        m->altHits.swap(m->hits);
        bool steep2 = false;
        btVector3 flat = attempt(false, &steep2);
        btVector3 a = end - start, b = flat - start;
        float liftedGo = a.x() * a.x() + a.z() * a.z();
        float flatGo = b.x() * b.x() + b.z() * b.z();
        if (steepLanding || flatGo > liftedGo + 1e-6f) {
            end = flat;
        } else {
            ctx.flags = liftedFlags;
            ctx.travelled = liftedTravel;
            m->hits.swap(m->altHits);
        }
    }
    m->flags = ctx.flags;
    PlaceMover(w, *m, end);
    m->velocity = ToGlm(end - start) / frameTime;

    // Trigger volumes passed through or entered on the way are reported at the next step.
    if (!cand.triggers.empty() && (end - start).length2() > 1e-12f) {
        btTransform a(btQuaternion::getIdentity(), start), b(btQuaternion::getIdentity(), end);
        btVector3 dir = (end - start).normalized();
        for (btCollisionObject* o : cand.triggers) {
            SweepResult r;
            MoverSweepCallback cb(dir, &r);
            cb.any = true;
            btCollisionWorld::objectQuerySingle(m->shape.get(), a, b, o, o->getCollisionShape(),
                                                o->getWorldTransform(), cb, 0.0f);
            if (r.hit) {
                w.passedTriggers.emplace_back(m, static_cast<ColliderRec*>(o->getUserPointer()));
            }
        }
    }
    return m->flags;
}

} // namespace dz

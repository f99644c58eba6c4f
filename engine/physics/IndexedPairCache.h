// Bullet's hashed pair cache, plus a list of each proxy's partners.
//
// Bullet drops or cleans one proxy's pairs by walking every pair in the world. A ragdoll switching
// its bones from triggers to solids and from kinematic to dynamic takes dozens of proxies out and
// back in, so in a crowd each death cost time in proportion to all the crowd's pairs. With the
// partners at hand those calls touch only the proxy's own pairs, and they remove them in the same
// order as the walk, so the pair array (and with it the order of contacts) stays as it was.

#pragma once

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <unordered_map>
#include <vector>

namespace dz {

class IndexedPairCache : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b,
                                btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    // How many pairs the proxy is in (for tests).
    size_t PartnerCount(btBroadphaseProxy* proxy) const;
    // The proxies it pairs with, appended to `out`.
    void Partners(btBroadphaseProxy* proxy, std::vector<btBroadphaseProxy*>& out) const;

private:
    void Link(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void Unlink(btBroadphaseProxy* a, btBroadphaseProxy* b);

    std::unordered_map<btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> partners;
    std::vector<int> order; // scratch: indices of one proxy's pairs, reused between calls
};

} // namespace dz

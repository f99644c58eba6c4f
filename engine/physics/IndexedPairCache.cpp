// Bullet's hashed pair cache with each proxy's partners listed, so per-proxy calls stay per proxy.

#include "engine/physics/IndexedPairCache.h"

#include <algorithm>

namespace dz {

void IndexedPairCache::Link(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    partners[a].push_back(b);
    partners[b].push_back(a);
}

void IndexedPairCache::Unlink(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
        auto it = partners.find(self);
        if (it == partners.end()) {
            continue;
        }
        std::vector<btBroadphaseProxy*>& list = it->second;
        auto at = std::find(list.begin(), list.end(), other);
        if (at != list.end()) {
            *at = list.back();
            list.pop_back();
        }
    }
}

btBroadphasePair* IndexedPairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() != before) {
        Link(a, b);
    }
    return pair;
}

void* IndexedPairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b,
                                              btDispatcher* dispatcher) {
    int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
    if (getNumOverlappingPairs() != before) {
        Unlink(a, b);
    }
    return info;
}

void IndexedPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                                             btDispatcher* dispatcher) {
    auto it = partners.find(proxy);
    if (it == partners.end()) {
        return;
    }
    // Bullet's walk goes up the array and removes each pair it meets; a removal moves the last pair
    // into the hole, which the walk then looks at again. Removing the lowest index first, and
    // following the last pair into the hole when it is one of ours too, gives the same array.
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    order.clear();
    for (btBroadphaseProxy* other : it->second) {
        btBroadphasePair* p = findPair(proxy, other);
        if (p) {
            order.push_back(static_cast<int>(p - &pairs[0]));
        }
    }
    std::sort(order.begin(), order.end());
    size_t lo = 0, hi = order.size();
    while (lo < hi) {
        int i = order[lo];
        int last = pairs.size() - 1;
        btBroadphasePair& p = pairs[i];
        removeOverlappingPair(p.m_pProxy0, p.m_pProxy1, dispatcher);
        if (i != last && hi - 1 > lo && order[hi - 1] == last) {
            --hi; // that pair now sits at i: look at the same index again
        } else {
            ++lo;
        }
    }
    partners.erase(proxy);
}

void IndexedPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto it = partners.find(proxy);
    if (it == partners.end()) {
        return;
    }
    // In array order, as Bullet's walk: each clean frees a contact manifold, and the dispatcher
    // fills the hole with its last one, so the order decides the manifolds' order.
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    order.clear();
    for (btBroadphaseProxy* other : it->second) {
        if (btBroadphasePair* p = findPair(proxy, other)) {
            order.push_back(static_cast<int>(p - &pairs[0]));
        }
    }
    std::sort(order.begin(), order.end());
    for (int i : order) {
        cleanOverlappingPair(pairs[i], dispatcher);
    }
}

void IndexedPairCache::Partners(btBroadphaseProxy* proxy, std::vector<btBroadphaseProxy*>& out) const {
    auto it = partners.find(proxy);
    if (it != partners.end()) {
        out.insert(out.end(), it->second.begin(), it->second.end());
    }
}

size_t IndexedPairCache::PartnerCount(btBroadphaseProxy* proxy) const {
    auto it = partners.find(proxy);
    return it == partners.end() ? 0 : it->second.size();
}

} // namespace dz

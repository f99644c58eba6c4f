#include "engine/render/ImpactMarks.h"

#include "engine/core/World.h"
#include "engine/render/RenderComponents.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <utility>

namespace dz {

namespace {

// Marks of each world in the order they started. Entries whose mark has gone read as empty and
// are dropped when they reach the front.
struct MarkQueue {
    std::deque<Ref<ImpactMark>> order;
    int live = 0;
};

using QueueKey = std::pair<const World*, std::string>;

std::map<QueueKey, MarkQueue>& Queues() {
    static std::map<QueueKey, MarkQueue> queues;
    return queues;
}

} // namespace

void ImpactMark::OnStart() {
    if (depthOffset)
        gameObject().ForEachInSubtree([](GameObject& o) {
            for (Component* c : o.components())
                if (auto* r = dynamic_cast<MeshRenderer*>(c))
                    r->depthOffset = true;
        });
    if (lifetime > 0.0f && std::isfinite(lifetime))
        world().Destroy(gameObject(), lifetime);
    MarkQueue& q = Queues()[{&world(), group}];
    q.order.push_back(Ref<ImpactMark>(this));
    counted = true;
    ++q.live;
    const int keep = std::max(1, limit);
    while (q.live > keep && !q.order.empty()) {
        ImpactMark* oldest = q.order.front().Get();
        q.order.pop_front();
        if (!oldest || oldest->evicted || !oldest->counted)
            continue;
        oldest->evicted = true;
        --q.live;
        world().Destroy(oldest->gameObject());
    }
}

void ImpactMark::OnDestroy() {
    if (!counted || evicted)
        return;
    auto it = Queues().find({&world(), group});
    if (it == Queues().end())
        return;
    --it->second.live;
    // Drop gone marks from the front so the queue does not grow with marks that expired alone.
    while (!it->second.order.empty() && (!it->second.order.front() || it->second.order.front().Get() == this))
        it->second.order.pop_front();
    if (it->second.live <= 0 && it->second.order.empty())
        Queues().erase(it);
}

int ImpactMark::LiveCount(const World& world, const std::string& group) {
    auto it = Queues().find({&world, group});
    return it == Queues().end() ? 0 : it->second.live;
}

void ImpactMark::Reflect(TypeBuilder<ImpactMark>& t) {
    DZ_FIELDS(t, limit, lifetime, depthOffset, group);
}

DZ_REGISTER_COMPONENT(ImpactMark)

} // namespace dz

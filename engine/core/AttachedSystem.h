#pragma once
// A world system that exists while components need it: the first component of a world makes it
// and adds it to the world, the last one to go removes and deletes it. Components call Attach in
// OnCreate and Release in OnDestroy (both run once per component), so a world with no such
// component pays nothing and nothing outlives the world.

#include "engine/core/World.h"

namespace dz {

template <class Derived> class AttachedSystem : public WorldSystem {
public:
    static Derived& Attach(World& world) {
        Derived* s = world.GetSystem<Derived>();
        if (!s) {
            s = new Derived(world);
            world.AddSystem(s);
        }
        ++s->users;
        return *s;
    }
    void Release() {
        if (--users == 0) {
            world.RemoveSystem(this);
            delete static_cast<Derived*>(this);
        }
    }
    World& GetWorld() const { return world; }

protected:
    explicit AttachedSystem(World& w) : world(w) {}

private:
    World& world;
    int users = 0;
};

} // namespace dz

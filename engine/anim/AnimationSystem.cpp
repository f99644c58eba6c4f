#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace dz {
namespace {

// Removal while the lists are walked leaves a hole that the walk skips and then closes.
template <class T> void RemoveFrom(std::vector<T*>& list, T* item, bool walking) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) {
        return;
    }
    if (walking) {
        *it = nullptr;
    } else {
        list.erase(it);
    }
}

template <class T> void StepAll(std::vector<T*>& list, float dt) {
    // Items added during the walk (clones made by an event) start next frame.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        T* c = list[i];
        if (c && c->isActiveAndEnabled()) {
            c->Step(dt);
        }
    }
    std::erase(list, nullptr);
}

} // namespace

void AnimationSystem::Remove(Animation& a) {
    RemoveFrom(players, &a, walking);
}
void AnimationSystem::Remove(Animator& a) {
    RemoveFrom(animators, &a, walking);
}

void AnimationSystem::OnAnimate(World&) {
    const float dt = Time::DeltaTime();
    walking = true;
    StepAll(animators, dt);
    StepAll(players, dt);
    walking = false;
}

} // namespace dz

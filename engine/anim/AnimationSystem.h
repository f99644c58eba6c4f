#pragma once
// Samples every clip player and animator of a world at the animation point of the frame (after
// the every-frame calls and routines, before the after-frame calls).

#include "engine/core/AttachedSystem.h"

#include <vector>

namespace dz {

class Animation;
class Animator;

class AnimationSystem final : public AttachedSystem<AnimationSystem> {
public:
    explicit AnimationSystem(World& w) : AttachedSystem(w) {}

    void Add(Animation& a) { players.push_back(&a); }
    void Add(Animator& a) { animators.push_back(&a); }
    void Remove(Animation& a);
    void Remove(Animator& a);

    void OnAnimate(World& world) override;

private:
    std::vector<Animation*> players;
    std::vector<Animator*> animators;
    bool walking = false;
};

} // namespace dz

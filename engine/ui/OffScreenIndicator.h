#pragma once
// Arrows at the screen's edge toward targets that are off screen (or behind the view): a mission
// marks the car to walk back to, the enemies left to find. Targets are registered by kind; each
// kind draws a clone of its own arrow (a UI object kept inactive under the indicator), pinned
// to the edge in the direction of the target and hidden while the target is on screen.
//
// OffScreenTarget marks an object to be picked up when the indicator builds its list at the
// level's start.

#include "engine/core/Component.h"

#include <vector>

namespace dz {

class UIRect;

class OffScreenIndicator : public Component {
public:
    std::vector<Ref<GameObject>> arrows; // the arrow of each kind (index = kind), inactive originals
    float edgeMargin = 28.0f;            // canvas units kept between an arrow and the screen edge
    bool buildOnStart = false;           // build the list as the indicator starts

    struct Target {
        Ref<GameObject> target;
        int kind = 0;
        Ref<GameObject> arrow; // this target's clone of its kind's arrow
    };

    // The list of targets from every OffScreenTarget in the scene (replacing what was there).
    void BuildTargets();
    // Adds one target of a kind (an object already registered only changes its kind).
    void AddIndicator(GameObject& target, int kind);
    // Removes the target on that transform, if registered.
    void RemoveIndicator(const Transform& target);
    void RemoveAll();
    bool Has(const Transform& target) const;
    size_t Count() const { return targets.size(); }
    const std::vector<Target>& Targets() const { return targets; }

    void OnStart() override;
    void OnLateUpdate() override;
    static void Reflect(TypeBuilder<OffScreenIndicator>& t);

private:
    // The by-reference operations in the form the runner's calls take (an object path).
    void AddIndicatorByRef(Ref<GameObject> target, int kind);
    void RemoveIndicatorByRef(Ref<GameObject> target);

    std::vector<Target> targets;
};

class OffScreenTarget : public Component {
public:
    int kind = 0;
    static void Reflect(TypeBuilder<OffScreenTarget>& t);
};

} // namespace dz

#pragma once
// How many deaths become jointed ragdolls. A jointed ragdoll is eleven bodies and ten joints the
// solver works on until it comes to rest; a crowd dying at once (a blast in a horde) would spend
// the frame, and the frames after, on bodies nobody looks at one by one. Deaths within the
// budget become jointed ragdolls; past it they become rigid corpses (the whole figure as one
// body, keeping its velocity and toppling), which cost one body each.
//
// The budget counts the jointed ragdolls begun within the last `kWindow` seconds, about the time
// one takes to fall and come to rest; after that it sleeps and costs next to nothing. A fight's
// usual deaths (a dozen or two at once) stay well inside it.

#include "engine/core/Component.h"

namespace dz {

class RagdollBudget {
public:
    static constexpr int kJointed = 24;    // jointed ragdolls begun within kWindow
    static constexpr double kWindow = 3.0; // s
    // Whether the death of `owner` (in its world, at this game time) may become a jointed
    // ragdoll; counts it when it may.
    static bool TakeJointed(Component& owner);
};

} // namespace dz

#pragma once
// The use ray on the player's view: while it rests on something usable within reach, the HUD
// shows the use key; pressing E sends that object "Action" with the use code 1 (enter).

#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace dz {

class HUDManager;

class UseVehicleScriptNew : public Component {
public:
    float maxRayDistance = 2.0f;
    uint32_t layerMask = kDefaultRaycastLayers;
    bool showGui = false; // carried; nothing reads it

private:
    Ref<HUDManager> HUD;

public:
    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<UseVehicleScriptNew>& t);
};

} // namespace dz

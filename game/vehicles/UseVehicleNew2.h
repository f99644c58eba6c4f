#pragma once
// Getting into and out of the car that the ray-cast car package drives. Entering hides the
// on-foot player and parents it to the car, so it rides along; leaving puts it down where it
// was carried to. While the player is on foot (from the first exit on) the car is marked by an
// off-screen indicator of kind 1. Whatever runs into the car's trigger (but the player) is sent
// "Damage" 500.

#include "engine/core/Component.h"

namespace dz {

class HUDManager;
class OffScreenIndicator;
class RaycastCar;

class UseVehicleNew2 : public Component {
public:
    bool inCar = false;
    Ref<GameObject> CarCamera; // the car's camera rig; a child of this object while not driven
    Ref<RaycastCar> CarScript;
    Ref<GameObject> PlayerObject;
    bool waitTime = false;

    // 1 enter, 2 leave.
    Routine Action(int useVehicle);

    void OnStart() override;
    void OnUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<UseVehicleNew2>& t);

private:
    void KillEngine();
    Ref<HUDManager> HUD;
    Ref<OffScreenIndicator> indicator;
    InvokeHandle lateKill;
};

} // namespace dz

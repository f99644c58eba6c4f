#pragma once
// Getting into and out of the helicopter: entering hides the on-foot player inside the cabin and
// hands the controls to the pilot 0.4 s later; leaving takes them back and puts the player at
// the exit point. The touch interface stays as it is either way.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <string>

namespace dz {

class UseHelicopterScript : public Component {
private:
    Ref<GameObject> controller; // the on-foot player, found by TargetName

public:
    bool inCar = false;
    Ref<GameObject> vehicleScript; // the helicopter body with HelicopterControllerNew
    Ref<GameObject> vehicle;       // the helicopter's inside, activated on entry
    Ref<GameObject> fpCamera;      // the pilot's camera
    bool waitTime = false;
    Ref<GameObject> getOutPosition;
    AssetRef<AudioClipAsset> startEngine, handbrake; // carried; not played
    std::string TargetName = "PlayerController";

    // 1 enter, 2 leave.
    Routine Action(int useVehicle);

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<UseHelicopterScript>& t);
};

} // namespace dz

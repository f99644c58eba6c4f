#pragma once
// Sits on the parachute template: plays the opening sound, reports the opening to the mission,
// widens the view distance for the descent, and on "parachuteDestroy" (the player detached it)
// plays the detach sound and removes the canopy 2.5 s later.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Component.h"

namespace dz {

class ParachuteScriptNew : public Component {
public:
    AssetRef<AudioClipAsset> open;
    AssetRef<AudioClipAsset> detach;

    void OnStart() override;
    void parachuteDestroy();
    static void Reflect(TypeBuilder<ParachuteScriptNew>& t);

private:
    void PlayOnOwnSource(const AssetRef<AudioClipAsset>& clip);
};

} // namespace dz

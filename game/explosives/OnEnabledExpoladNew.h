#pragma once
// A vehicle wreck that blows up when told "Enable": a bang, a blast above it, a second effect,
// its parts set loose (low drag) and the wreck gone destryAfter seconds later.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <vector>

namespace dz {

class Rigidbody;

class OnEnabledExpoladNew : public Component {
public:
    AssetRef<Template> explosion;
    AssetRef<Template> explosion2;
    float destryAfter = 10.0f;
    AssetRef<AudioClipAsset> explSound;
    std::vector<Ref<Rigidbody>> rigidb;

    Routine Enable();
    static void Reflect(TypeBuilder<OnEnabledExpoladNew>& t);
};

} // namespace dz

#pragma once
// Clips as named assets, so component fields and scene data refer to them by name
// ("clip": "gun_pistol"). The loader builds them through AudioClips on first use.

#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"

#include <string>

namespace dz {

class AudioClipAsset final : public Asset {
public:
    static constexpr const char* kKind = "audioclip";
    const char* Kind() const override { return kKind; }
    bool IsValid() const override { return static_cast<bool>(clip); }

    AudioClipPtr clip;
    // Seconds at pitch 1; 0 without a clip.
    double Length() const { return clip ? clip->Length() : 0.0; }
};

// The clip asset called `name` (built on first use), or nullptr, logged once per name.
AudioClipAsset* LoadAudioClip(const std::string& name);
// Makes a clip made in code an asset under its own name (replacing one of that name).
AudioClipAsset* RegisterAudioClip(const AudioClipPtr& clip);

} // namespace dz

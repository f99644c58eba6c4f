#include "engine/audio/AudioClipAsset.h"

#include "engine/audio/AudioClips.h"

#include <memory>

namespace dz {
namespace {

struct ClipLoaderRegistrar {
    ClipLoaderRegistrar() {
        AssetRegistry::Get().SetLoader(
            AudioClipAsset::kKind, [](const std::string& name, std::string& error) {
                std::unique_ptr<Asset> out;
                if (AudioClipPtr clip = AudioClips::Get(name)) {
                    auto asset = std::make_unique<AudioClipAsset>();
                    asset->clip = std::move(clip);
                    out = std::move(asset);
                } else {
                    error = "no audio clip named '" + name + "' in " + AudioClips::Folder();
                }
                return out;
            });
    }
};
ClipLoaderRegistrar clipLoaderRegistrar;

} // namespace

AudioClipAsset* LoadAudioClip(const std::string& name) {
    std::string error; // AudioClips has logged the reason once
    return static_cast<AudioClipAsset*>(AssetRegistry::Get().Load(AudioClipAsset::kKind, name, error));
}

AudioClipAsset* RegisterAudioClip(const AudioClipPtr& clip) {
    if (!clip)
        return nullptr;
    AudioClips::Register(clip);
    auto asset = std::make_unique<AudioClipAsset>();
    asset->name = clip->Name();
    asset->clip = clip;
    return static_cast<AudioClipAsset*>(AssetRegistry::Get().Add(std::move(asset)));
}

} // namespace dz

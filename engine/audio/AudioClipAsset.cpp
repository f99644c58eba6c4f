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
        // A clip that does not load plays as a moment of silence (AudioClips has said why).
        AssetRegistry::Get().SetStandIn(
            AudioClipAsset::kKind, [](const std::string& name, const std::string&) {
                // A name with no file at all is a mistake in the scene itself and fails its load.
                if (!AudioClips::HasFile(name))
                    return std::unique_ptr<Asset>();
                auto asset = std::make_unique<AudioClipAsset>();
                asset->clip = std::make_shared<AudioClip>(name, 44100, 1, std::vector<float>(441, 0.0f));
                return std::unique_ptr<Asset>(std::move(asset));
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

#include "engine/core/Asset.h"

namespace dz {

AssetRegistry& AssetRegistry::Get() {
    static AssetRegistry registry;
    return registry;
}

void AssetRegistry::SetLoader(const std::string& kind, Loader loader) {
    loaders[kind] = std::move(loader);
}

void AssetRegistry::SetStandIn(const std::string& kind, StandIn make) {
    standIns[kind] = std::move(make);
}

Asset* AssetRegistry::Find(const std::string& kind, const std::string& name) const {
    auto it = assets.find({kind, name});
    // An asset that lost its backing counts as missing, so Load makes it anew.
    return it == assets.end() || !it->second->IsValid() ? nullptr : it->second.get();
}

Asset* AssetRegistry::Add(std::unique_ptr<Asset> asset) {
    auto key = std::make_pair(std::string(asset->Kind()), asset->name);
    auto it = assets.find(key);
    if (it != assets.end()) {
        // Moved out before the slot is overwritten: assigning over the unique_ptr would delete an
        // asset that AssetRefs may still point to.
        retired.push_back(std::move(it->second));
        it->second = std::move(asset);
        return it->second.get();
    }
    return assets.emplace(key, std::move(asset)).first->second.get();
}

Asset* AssetRegistry::Load(const std::string& kind, const std::string& name, std::string& error) {
    if (Asset* a = Find(kind, name))
        return a;
    auto loader = loaders.find(kind);
    if (loader == loaders.end()) {
        error = "no " + kind + " named '" + name + "' (nothing loads " + kind + " assets)";
        return nullptr;
    }
    std::unique_ptr<Asset> asset = loader->second(name, error);
    if (auto standIn = standIns.find(kind); !asset && standIn != standIns.end())
        asset = standIn->second(name, error);
    if (!asset) {
        if (error.empty())
            error = "no " + kind + " named '" + name + "'";
        return nullptr;
    }
    // Add builds its key from this name and the asset's own Kind(), which must equal kind for the
    // next Find to hit.
    asset->name = name;
    return Add(std::move(asset));
}

} // namespace dz

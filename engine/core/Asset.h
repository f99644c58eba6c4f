#pragma once
// Named assets (templates, clips, materials, meshes…) that fields reference by name. Assets live
// for the whole run once loaded, so an AssetRef never dangles; each module registers a loader for
// its kind and assets load on first use.

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace dz {

class Asset {
public:
    std::string name;
    virtual ~Asset() = default;
    virtual const char* Kind() const = 0;
    // False when the asset lost what backs it (a template whose world is gone) and must reload.
    virtual bool IsValid() const { return true; }
};

class AssetRegistry {
public:
    using Loader = std::function<std::unique_ptr<Asset>(const std::string& name, std::string& error)>;
    static AssetRegistry& Get();

    void SetLoader(const std::string& kind, Loader loader);
    // Kinds that are content rather than a scene's structure (sounds, meshes) name a stand-in:
    // when a file of theirs fails to load, the stand-in (a silent clip, an empty mesh) is kept
    // under its name, so the failure is reported once and one bad file never stops a level. The
    // stand-in is given the loader's error, to report where the loader has not, and returns null
    // when there is nothing to stand in for (a name with no file is the scene's own mistake).
    using StandIn = std::function<std::unique_ptr<Asset>(const std::string& name, const std::string& error)>;
    void SetStandIn(const std::string& kind, StandIn make);
    // Finds a loaded asset or loads it; nullptr and an error text when it cannot.
    Asset* Load(const std::string& kind, const std::string& name, std::string& error);
    Asset* Find(const std::string& kind, const std::string& name) const;
    // Every asset held, replaced ones included (for tests that watch for growth).
    size_t Count() const { return assets.size() + retired.size(); }
    // Adds or replaces; returns the stored asset. A replaced asset is kept alive (unnamed) so
    // references to it stay valid.
    Asset* Add(std::unique_ptr<Asset> asset);

private:
    std::map<std::string, Loader> loaders;
    std::map<std::string, StandIn> standIns;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<Asset>> assets;
    std::vector<std::unique_ptr<Asset>> retired;
};

template <class T> class AssetRef {
public:
    AssetRef() = default;
    AssetRef(T* p) : ptr(p) {}
    T* Get() const { return ptr; }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    bool operator==(const AssetRef&) const = default;

private:
    T* ptr = nullptr;
};

bool SetAssetFromValue(Asset*& out, const Value& v, const char* kind, std::string& e);

template <class T> struct FieldTraits<AssetRef<T>> {
    static FieldDesc Desc() {
        return FieldDesc{FieldType::AssetRef, nullptr, nullptr, {}, T::kKind, nullptr};
    }
    static Value Get(const AssetRef<T>& x) { return Value(AssetValue{x.Get()}); }
    static bool Set(AssetRef<T>& x, const Value& v, std::string& e) {
        Asset* a = nullptr;
        if (!SetAssetFromValue(a, v, T::kKind, e))
            return false;
        x = AssetRef<T>(static_cast<T*>(a));
        return true;
    }
};

class GameObject;

// An object template: a hierarchy kept outside the scene that World::Instantiate copies.
class Template final : public Asset {
public:
    static constexpr const char* kKind = "template";
    const char* Kind() const override { return kKind; }
    bool IsValid() const override { return static_cast<bool>(root); }
    Ref<GameObject> root;
};

} // namespace dz

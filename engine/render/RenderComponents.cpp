/*
 * Binds the render components to scene data and supplies the values the renderer reads from them.
 * Each component joins a LiveList through its own slot when enabled and leaves it on disable and
 * again in its destructor, so the render system can walk live objects without searching the scene.
 * Camera questions about screen points and rays all go through View(), a fresh copy of the fields
 * and the transform. MeshRenderer keeps its own copies of the mesh's part materials, and
 * SyncMaterials has to run before PartMaterials is read in a frame.
 */
#include "engine/render/RenderComponents.h"

#include "engine/core/World.h"
#include "engine/render/Screen.h"

namespace dz {

DZ_REGISTER_ENUM(ClearFlags, {"Skybox", 0}, {"SolidColor", 1}, {"Depth", 2}, {"Nothing", 3})
DZ_REGISTER_ENUM(LightType, {"Directional", 0}, {"Point", 1})
DZ_REGISTER_ENUM(BlendMode, {"Opaque", 0}, {"Transparent", 1}, {"Additive", 2})
DZ_REGISTER_ENUM(FogMode, {"Off", 0}, {"Linear", 1}, {"Exponential", 2}, {"ExponentialSquared", 3})

namespace {
// The one static object below runs its constructor during static initialisation, so the loaders
// are registered without a call from start-up code.
struct LoaderRegistrar {
    LoaderRegistrar() { RegisterRenderAssetLoaders(); }
};
LoaderRegistrar loaderRegistrar;
} // namespace

// ---- Camera ----

void Camera::Reflect(TypeBuilder<Camera>& t) {
    DZ_FIELDS(t, fieldOfView, nearClipPlane, farClipPlane);
    // Reading gives the ratio in use, from Aspect(), while writing stores the raw field. Writing 0
    // therefore returns the camera to following the screen.
    t.Property<float>(
        "aspect", [](const Camera& c) { return c.Aspect(); },
        [](Camera& c, const float& v) { c.aspect = v; });
    DZ_FIELDS(t, depth, clearFlags, backgroundColor, cullingMask, rect);
}
DZ_REGISTER_COMPONENT(Camera)

Camera* Camera::Main(const World& world) {
    Camera* found = nullptr;
    int candidates = 0;
    for (Camera* c : LiveList<Camera>::Items()) {
        // The live list spans every world, so each entry is matched by the address of its world
        // before its tag is tested.
        if (&c->world() == &world && c->enabled() && c->gameObject().CompareTag("MainCamera")) {
            found = found ? found : c;
            ++candidates;
        }
    }
    // With one candidate the cheap list walk is enough. With two or more, found is reset first,
    // because the walk below stops taking cameras as soon as it is set.
    if (candidates > 1) {
        // Rare: several tagged cameras. Scene order decides.
        found = nullptr;
        world.ForEachObject([&](GameObject& o) {
            if (found || !o.activeInHierarchy() || !o.CompareTag("MainCamera")) {
                return;
            }
            if (Ref<Camera> c = o.GetComponent<Camera>(); c && c->enabled()) {
                found = c.Get();
            }
        });
    }
    return found;
}

Camera* Camera::Main() {
    World* w = World::Current();
    return w ? Main(*w) : nullptr;
}

float Camera::Aspect() const {
    // NaN fails the first comparison and infinity the second, so both fall through to the screen's
    // ratio, as 0 and negative values do.
    if (aspect > 0.0f && std::isfinite(aspect)) {
        return aspect;
    }
    return View().AspectFor({Screen::Width(), Screen::Height()});
}

// A snapshot: later changes to the component or its transform do not reach a view already taken.
// The raw aspect goes in, so a 0 is left for AspectFor to resolve.
CameraView Camera::View() const {
    CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.fieldOfView = fieldOfView;
    v.nearClip = nearClipPlane;
    v.farClip = farClipPlane;
    v.aspect = aspect;
    v.depth = depth;
    v.clear = clearFlags;
    v.background = ToVec4(backgroundColor);
    // The default of -1 becomes 0xFFFFFFFF, which is all 32 layers.
    v.cullingMask = static_cast<uint32_t>(cullingMask);
    v.viewport = rect;
    return v;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    return View().WorldToScreen(world, {Screen::Width(), Screen::Height()});
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    return View().ScreenPointToRay(screen, {Screen::Width(), Screen::Height()});
}

Ray Camera::ViewportPointToRay(const glm::vec2& viewport) const {
    const CameraView v = View();
    const glm::ivec2 size{Screen::Width(), Screen::Height()};
    // The fractions are of this camera's rectangle, not of the screen. With a rectangle starting
    // at x 400 and 400 wide, a viewport x of 0.5 becomes pixel 400 + 0.5 * 400 = 600.
    const glm::ivec4 r = v.PixelRect(size);
    return v.ScreenPointToRay({static_cast<float>(r.x) + viewport.x * static_cast<float>(r.z),
                               static_cast<float>(r.y) + viewport.y * static_cast<float>(r.w)},
                              size);
}

void Camera::OnEnable() {
    LiveList<Camera>::Add(this, liveSlot);
}
void Camera::OnDisable() {
    LiveList<Camera>::Remove(liveSlot);
}
Camera::~Camera() {
    LiveList<Camera>::Remove(liveSlot);
}

// ---- Light ----

void Light::Reflect(TypeBuilder<Light>& t) {
    DZ_FIELDS(t, type, color, intensity, range, shadows, shadowStrength);
}
DZ_REGISTER_COMPONENT(Light)

void Light::OnEnable() {
    LiveList<Light>::Add(this, liveSlot);
}
void Light::OnDisable() {
    LiveList<Light>::Remove(liveSlot);
}
Light::~Light() {
    LiveList<Light>::Remove(liveSlot);
}

// ---- MeshRenderer ----

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    DZ_FIELDS(t, mesh, color, texture, tiling, textureScale, emission, blend, unlit, castShadows,
              receiveShadows, shadowsOnly, depthOffset);
}
DZ_REGISTER_COMPONENT(MeshRenderer)

void MeshRenderer::SetPrimitive(PrimitiveType type) {
    std::string error;
    mesh = AssetRef<MeshAsset>(
        static_cast<MeshAsset*>(AssetRegistry::Get().Load(MeshAsset::kKind, PrimitiveTypeName(type), error)));
}

// Expects one call per frame, as it counts calls. A new version restarts the count at 0, and the
// 30th call after that with the same version returns true. The count stops at kStillFrames, so it
// cannot overflow.
bool MeshRenderer::Still(uint64_t transformVersion) {
    if (transformVersion != poseVersion) {
        poseVersion = transformVersion;
        stillFrames = 0;
    } else if (stillFrames < kStillFrames) {
        ++stillFrames;
    }
    return stillFrames >= kStillFrames;
}

void MeshRenderer::SyncMaterials() {
    const MeshAsset* asset = mesh.Get();
    // The copies are remade only when the mesh is another asset. They are whole materials, so what
    // the loop below does not set, such as terrain layers, stays as the part had it.
    if (asset != builtFor) {
        partMaterials.clear();
        if (asset) {
            for (const ModelPart& p : asset->parts) {
                partMaterials.push_back(p.material);
            }
        }
        builtFor = asset;
    }
    if (!asset) {
        return;
    }
    const glm::vec4 tintColour = ToVec4(color);
    const std::shared_ptr<Texture>* override = texture ? &texture->texture : nullptr;
    for (size_t k = 0; k < partMaterials.size(); ++k) {
        const Material& source = asset->parts[k].material;
        Material& m = partMaterials[k];
        // Each value is worked out from the asset's material, never from last frame's result, so
        // tints do not pile up. A part alpha of 0.8 under a renderer alpha of 0.5 gives 0.4 every
        // frame.
        m.colour = source.colour * tintColour;
        m.emission = source.emission + emission;
        m.tiling = source.tiling * tiling;
        m.textureScale = textureScale > 0 ? textureScale : source.textureScale;
        // Opaque here means "no override": it cannot make a transparent part opaque. In the same
        // way the shadow switches can only turn a part's shadows off, and unlit, shadowsOnly and
        // depthOffset can only turn theirs on.
        m.blend = blend != BlendMode::Opaque ? blend : source.blend;
        m.unlit = unlit || source.unlit;
        m.castShadows = castShadows && source.castShadows;
        m.receiveShadows = receiveShadows && source.receiveShadows;
        m.shadowsOnly = shadowsOnly || source.shadowsOnly;
        m.depthOffset = depthOffset || source.depthOffset;
        const std::shared_ptr<Texture>& wanted = override ? *override : source.texture;
        // Comparing the pointers first spares a reference count update for every part in every
        // frame.
        if (m.texture.get() != wanted.get()) {
            m.texture = wanted;
        }
    }
}

void MeshRenderer::OnEnable() {
    LiveList<MeshRenderer>::Add(this, liveSlot);
}
void MeshRenderer::OnDisable() {
    LiveList<MeshRenderer>::Remove(liveSlot);
}
MeshRenderer::~MeshRenderer() {
    LiveList<MeshRenderer>::Remove(liveSlot);
}

// ---- RenderFeed ----

void RenderFeed::OnEnable() {
    LiveList<RenderFeed>::Add(this, liveSlot);
}
void RenderFeed::OnDisable() {
    LiveList<RenderFeed>::Remove(liveSlot);
}
RenderFeed::~RenderFeed() {
    LiveList<RenderFeed>::Remove(liveSlot);
}

// ---- RenderEnvironment ----

void RenderEnvironment::Reflect(TypeBuilder<RenderEnvironment>& t) {
    DZ_FIELDS(t, ambientColor, skyTopColor, skyHorizonColor, skyBottomColor, fogMode, fogColor, fogStart,
              fogEnd, fogDensity, backgroundFogEnd, clouds, cloudHeight, cloudScale, cloudWind);
}
DZ_REGISTER_COMPONENT(RenderEnvironment)

void RenderEnvironment::OnEnable() {
    LiveList<RenderEnvironment>::Add(this, liveSlot);
}
void RenderEnvironment::OnDisable() {
    LiveList<RenderEnvironment>::Remove(liveSlot);
}
RenderEnvironment::~RenderEnvironment() {
    LiveList<RenderEnvironment>::Remove(liveSlot);
}

} // namespace dz

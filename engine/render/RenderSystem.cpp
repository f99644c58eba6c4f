/*
 * Runs the render step of a frame: it sizes the screen, advances particles, lets the canvas
 * drawers draw, gathers the world's live components into one RenderList and a list of camera
 * views, and hands both to the renderer. The list holds pointers into components, such as part
 * materials, emitters and line strips, so these must stay alive and unmoved from Gather until
 * Render returns. MakeReady takes the same path through Gather ahead of the first frame, without
 * particles or canvas. With no renderer the step ends after the particles.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/Time.h"
#include "engine/render/EffectComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Screen.h"
#include "engine/render/SmallSort.h"
#include "engine/render/TextureGen.h"

#include <cmath>

#include <chrono>

namespace dz {

// The canvas is begun here as well, so that drawing into it before the first render has a size to
// work with.
RenderSystem::RenderSystem(Renderer* r) : renderer(r) {
    list.meshes.reserve(4096);
    cameras.reserve(8);
    canvas.Begin(Screen::Width(), Screen::Height());
}

int RenderSystem::AddCanvasDrawer(std::function<void(Canvas2D&)> drawer) {
    // Ids count up from 1 and are not handed out again, so removing with an old id cannot hit a
    // newer drawer.
    drawers.push_back({nextDrawerId, std::move(drawer)});
    return nextDrawerId++;
}

void RenderSystem::RemoveCanvasDrawer(int id) {
    std::erase_if(drawers, [id](const Drawer& d) { return d.id == id; });
}

void RenderSystem::Gather(World& world) {
    list.Clear();
    cameras.clear();

    Environment& env = list.environment;
    // Clear() leaves the environment alone, so it is reset here. The sun defaults to enabled and
    // must be switched off, or a world without a directional light would still be lit by one.
    env = Environment{};
    env.sun.enabled = false;
    bool haveEnvironment = false;
    for (RenderEnvironment* e : LiveList<RenderEnvironment>::Items()) {
        if (haveEnvironment || &e->world() != &world || !e->enabled()) {
            continue;
        }
        haveEnvironment = true;
        env.ambient = glm::vec3(ToVec4(e->ambientColor));
        env.skyTop = glm::vec3(ToVec4(e->skyTopColor));
        env.skyHorizon = glm::vec3(ToVec4(e->skyHorizonColor));
        env.skyBottom = glm::vec3(ToVec4(e->skyBottomColor));
        env.fog = e->fogMode;
        env.fogColour = glm::vec3(ToVec4(e->fogColor));
        env.fogStart = e->fogStart;
        env.fogEnd = e->fogEnd;
        env.fogDensity = e->fogDensity;
        env.backgroundFogEnd = e->backgroundFogEnd;
        if (e->clouds) {
            // Made once and kept: every scene's sky shares it.
            static const std::shared_ptr<Texture> cover = GenerateTexture("clouds");
            env.clouds = cover;
        }
        env.cloudHeight = e->cloudHeight;
        env.cloudScale = e->cloudScale;
        env.cloudWind = e->cloudWind;
    }
    // Wrapped while still a double: a float just under 100000 still has steps of about 0.008 s,
    // and larger times would make the clouds move in jerks.
    env.time = static_cast<float>(std::fmod(Time::GameTime(), 100000.0));
    for (Light* l : LiveList<Light>::Items()) {
        if (&l->world() != &world || !l->enabled()) {
            continue;
        }
        const glm::vec3 colour = glm::vec3(ToVec4(l->color));
        if (l->type == LightType::Directional) {
            // The first enabled directional light in list order becomes the sun and further ones
            // are ignored. Point lights are all passed on, and the renderer picks the nearest for
            // each camera.
            if (!env.sun.enabled) {
                env.sun.enabled = true;
                env.sun.direction = l->transform().forward();
                env.sun.colour = colour;
                env.sun.intensity = l->intensity;
                env.sun.shadows = l->shadows;
                env.sun.shadowStrength = l->shadowStrength;
            }
        } else {
            list.pointLights.push_back({l->transform().position(), colour, l->intensity, l->range});
        }
    }

    for (MeshRenderer* r : LiveList<MeshRenderer>::Items()) {
        if (&r->world() != &world || !r->enabled() || !r->mesh) {
            continue;
        }
        // Must come before PartMaterials() below: it brings the copies level with the mesh's
        // parts, so that materials[k] exists for every part. The instances keep pointers to these
        // copies.
        r->SyncMaterials();
        const glm::mat4& world4 = r->transform().localToWorldMatrix();
        const auto layer = static_cast<uint32_t>(r->gameObject().layer());
        const bool still = r->Still(r->transform().Version());
        const std::vector<ModelPart>& parts = r->mesh->parts;
        const std::vector<Material>& materials = r->PartMaterials();
        for (size_t k = 0; k < parts.size(); ++k) {
            // A part without a transform of its own skips the matrix product.
            list.meshes.push_back(MeshInstance{parts[k].mesh.get(), &materials[k],
                                               parts[k].identity ? world4 : world4 * parts[k].local, layer,
                                               still});
        }
    }
    // Feeds still run without a main camera; they then get the origin and a far clip of 1000.
    const Camera* eye = Camera::Main(world);
    const glm::vec3 eyePosition = eye ? eye->transform().position() : glm::vec3(0.0f);
    const float eyeFar = eye ? eye->farClipPlane : 1000.0f;
    for (RenderFeed* f : LiveList<RenderFeed>::Items()) {
        if (&f->world() == &world && f->enabled()) {
            f->Feed(list, eyePosition, eyeFar);
        }
    }
    for (ParticleSystem* p : LiveList<ParticleSystem>::Items()) {
        if (&p->world() == &world && p->enabled() && p->particleCount() > 0) {
            list.particles.push_back({&p->Emitter(), static_cast<uint32_t>(p->gameObject().layer())});
        }
    }
    for (LineRenderer* l : LiveList<LineRenderer>::Items()) {
        // One point has no direction and spans no segment, so a strip needs two.
        if (&l->world() == &world && l->enabled() && l->positionCount() >= 2) {
            list.lines.push_back({&l->Strip(), static_cast<uint32_t>(l->gameObject().layer())});
        }
    }

    const Camera* main = Camera::Main(world);
    for (Camera* c : LiveList<Camera>::Items()) {
        if (&c->world() != &world || !c->enabled()) {
            continue;
        }
        CameraView v = c->View();
        // The main camera places the shadow map; other cameras reuse it.
        v.drawsShadows = c == main || !main;
        cameras.push_back(v);
    }
    // The main camera first among equal depths, so it is the one that places the shadows.
    StableInsertionSort(cameras.begin(), cameras.end(), [](const CameraView& a, const CameraView& b) {
        return a.drawsShadows && !b.drawsShadows;
    });
}

// The screen size is set first, because feeds and camera views may ask for it. Feeds build their
// data before Gather calls Feed on them.
void RenderSystem::MakeReady(World& world) {
    if (!renderer) {
        return;
    }
    const glm::ivec2 size = renderer->TargetSize();
    Screen::SetSize(size.x, size.y);
    for (RenderFeed* f : LiveList<RenderFeed>::Items()) {
        if (&f->world() == &world && f->enabled()) {
            f->MakeReady();
        }
    }
    Gather(world);
    renderer->MakeReady(list, cameras);
}

void RenderSystem::OnRender(World& world) {
    const auto start = std::chrono::steady_clock::now();
    if (renderer) {
        const glm::ivec2 size = renderer->TargetSize();
        Screen::SetSize(size.x, size.y);
    }
    // Particles advance with game time: they freeze when the game is paused.
    const float dt = Time::DeltaTime();
    // Indexed, with the list fetched anew at each step, so no iterator is held across Simulate.
    for (size_t i = 0; i < LiveList<ParticleSystem>::Items().size(); ++i) {
        ParticleSystem* p = LiveList<ParticleSystem>::Items()[i];
        if (&p->world() == &world && p->enabled()) {
            p->Simulate(dt);
        }
    }
    if (!renderer) {
        // Headless: nothing is shown, so the 2D drawers (the interface) draw nothing either.
        canvas.Begin(Screen::Width(), Screen::Height());
        lastCpuMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return;
    }
    // Drawers run after the screen size is set and before the canvas is handed over. Their time
    // counts toward gatherMs.
    for (Drawer& d : drawers) {
        d.fn(canvas);
    }
    Gather(world);
    const double gatherMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    renderer->Render(list, cameras, &canvas);
    lastCpuMs = gatherMs + renderer->Stats().prepareMs;
    // Begun again only after Render has read it, so whatever is drawn from now until the next
    // render shows in that frame.
    canvas.Begin(Screen::Width(), Screen::Height());
}

} // namespace dz

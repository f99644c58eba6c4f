/*
 * Draws a scene offscreen for a number of frames and prints its load time, first frame times and
 * steady frame times as one JSON line. The scene is either built here from a seeded random
 * sequence, with ground tiles, objects and smoke, or loaded from a scene file. A render system
 * added to a bare world does the drawing, and a canvas drawer puts a small heads-up display on
 * top. Warm-up and measured frames go through the same timed step, which turns the moving objects
 * first and then waits for the renderer to finish.
 */
#include "bench/render/RenderBenchScene.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/EffectComponents.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/DataPaths.h"
#include "engine/scene/SceneLoader.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace dz::bench {

namespace {

struct Options {
    int objects = 2000;
    int frames = 300;
    int warmup = 30;
    int width = 1280;
    int height = 720;
    std::string screenshot;
    bool shadows = true;
    bool particles = true;
    bool hud = true;
    int moving = 0; // objects that turn every frame (so the shadow map must be redrawn)
    // Instead of the objects: the world scene (terrain with 2,000 trees, a town block of the
    // building kit and 30 figures) from data/scenes/benchworld.json.
    bool worldScene = false;
    std::string sceneFile = "data/scenes/benchworld.json";
    float renderScale = 1.0f;
    int antiAliasing = 0;
};

// argv[0] is the scene's name.
bool ParseOptions(int argc, char** argv, Options& o) {
    // Each branch moves i on by one to take its value. A known option at the very end has no
    // value, matches no branch and is reported as unknown.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--objects") == 0 && hasValue) {
            // The minimum also covers text that is no number, which atoi reads as 0: no objects
            // here, one frame or 64 pixels further down.
            o.objects = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(a, "--frames") == 0 && hasValue) {
            o.frames = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(a, "--warmup") == 0 && hasValue) {
            o.warmup = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(a, "--width") == 0 && hasValue) {
            o.width = std::max(64, std::atoi(argv[++i]));
        } else if (std::strcmp(a, "--height") == 0 && hasValue) {
            o.height = std::max(64, std::atoi(argv[++i]));
        } else if (std::strcmp(a, "--shadows") == 0 && hasValue) {
            o.shadows = std::atoi(argv[++i]) != 0;
        } else if (std::strcmp(a, "--particles") == 0 && hasValue) {
            o.particles = std::atoi(argv[++i]) != 0;
        } else if (std::strcmp(a, "--hud") == 0 && hasValue) {
            o.hud = std::atoi(argv[++i]) != 0;
        } else if (std::strcmp(a, "--moving") == 0 && hasValue) {
            o.moving = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(a, "--world") == 0 && hasValue) {
            o.worldScene = std::atoi(argv[++i]) != 0;
        } else if (std::strcmp(a, "--scene-file") == 0 && hasValue) {
            // Naming a file selects the world scene by itself. The arguments apply in order, so a
            // later `--world 0` goes back to the built scene.
            o.worldScene = true;
            o.sceneFile = argv[++i];
        } else if (std::strcmp(a, "--render-scale") == 0 && hasValue) {
            o.renderScale = static_cast<float>(std::atof(argv[++i]));
        } else if (std::strcmp(a, "--aa") == 0 && hasValue) {
            o.antiAliasing = std::atoi(argv[++i]);
        } else if (std::strcmp(a, "--screenshot") == 0 && hasValue) {
            o.screenshot = argv[++i];
        } else {
            std::fprintf(stderr, "render scene: unknown argument '%s'\n", a);
            return false;
        }
    }
    return true;
}

// Low-poly meshes, registered as assets so renderers name them like any other mesh.
MeshAsset* AddMeshAsset(const char* name, std::shared_ptr<Mesh> mesh) {
    // A mesh asset is made of parts; each of these has a single part under the asset's own name.
    auto asset = std::make_unique<MeshAsset>();
    asset->name = name;
    ModelPart part;
    part.name = name;
    part.mesh = std::move(mesh);
    asset->parts.push_back(std::move(part));
    // Ownership passes to the registry. The caller gets a plain pointer to refer to the mesh by
    // and must not delete it.
    return static_cast<MeshAsset*>(AssetRegistry::Get().Add(std::move(asset)));
}

// Fills an empty world and gives back in `movers` the objects to turn each frame. The same options
// give the same scene, which keeps runs comparable.
void BuildScene(World& world, const Options& o, std::vector<GameObject*>& movers) {
    // Mix: half boxes (12 triangles), 15% cylinders (32), 15% cones (16), 10% spheres (64),
    // 10% capsules (80): about 27 triangles an object.
    MeshAsset* box = AddMeshAsset("bench-box", Mesh::Box());
    // The low side counts are what set the triangle numbers above. Weighted by their shares they
    // give 6 + 4.8 + 2.4 + 6.4 + 8 = 27.6 an object, so a change here changes the load of the
    // whole scene.
    MeshAsset* cylinder = AddMeshAsset("bench-cylinder", Mesh::Cylinder(0.5f, 2.0f, 8));
    MeshAsset* cone = AddMeshAsset("bench-cone", Mesh::Cone(0.5f, 1.0f, 8));
    MeshAsset* sphere = AddMeshAsset("bench-sphere", Mesh::Sphere(0.5f, 8, 4));
    MeshAsset* capsule = AddMeshAsset("bench-capsule", Mesh::Capsule(0.5f, 2.0f, 8, 2));
    MeshAsset* plane = AddMeshAsset("bench-ground", Mesh::Plane(50.0f, 1));

    GameObject& env = world.CreateObject("Environment");
    auto* e = env.AddComponent<RenderEnvironment>();
    e->fogMode = FogMode::Linear;
    e->fogStart = 60;
    e->fogEnd = 250;

    GameObject& sun = world.CreateObject("Sun");
    sun.transform.SetForward({0.4f, -1.0f, 0.6f});
    auto* light = sun.AddComponent<Light>();
    light->type = LightType::Directional;
    light->color = Color{1.0f, 0.96f, 0.9f, 1.0f};

    GameObject& camObject = world.CreateObject("MainCamera");
    camObject.tag = "MainCamera";
    camObject.transform.SetPosition({0, 6, 0});
    camObject.transform.SetRotation(glm::angleAxis(glm::radians(12.0f), glm::vec3(1, 0, 0)));
    auto* cam = camObject.AddComponent<Camera>();
    // Beyond the fog's end at 250, so whatever the far plane cuts off is already fully fogged and
    // does not visibly pop.
    cam->farClipPlane = 300;

    // The ground in 50 m tiles, as terrain comes in chunks: tiles out of view are culled and
    // tiles past the shadow distance skip the shadow lookup.
    for (int tz = 0; tz < 8; ++tz) {
        // The tile centres run from -175 to 175 in both directions, so the 64 tiles cover -200 to
        // 200 with the camera above the middle.
        for (int tx = 0; tx < 8; ++tx) {
            GameObject& ground = world.CreateObject("Ground");
            ground.transform.SetPosition(
                {-175.0f + 50.0f * static_cast<float>(tx), 0.0f, -175.0f + 50.0f * static_cast<float>(tz)});
            auto* g = ground.AddComponent<MeshRenderer>();
            g->mesh = AssetRef<MeshAsset>(plane);
            g->color = Color{0.45f, 0.5f, 0.4f, 1.0f};
            g->castShadows = false; // flat ground under everything shadows nothing
        }
    }

    // Objects on a disc of radius 90 m around the camera, seeded: the 60° view with the 16:9
    // aspect covers a bit under half of it, out to the fog.
    std::mt19937 rng(20261223u);
    // All objects draw from this one sequence, five numbers each in a fixed order. One more draw
    // in the loop, or two swapped, would change the scene and make older results incomparable. A
    // smaller `--objects` gives the first objects of the larger scene.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Color palette[] = {{0.8f, 0.3f, 0.25f, 1},
                             {0.3f, 0.6f, 0.8f, 1},
                             {0.85f, 0.8f, 0.4f, 1},
                             {0.5f, 0.5f, 0.55f, 1},
                             {0.35f, 0.7f, 0.35f, 1}};
    for (int i = 0; i < o.objects; ++i) {
        const float u = unit(rng);
        // The limits are running totals of the shares: 0.7 lies past 0.65 but below 0.8 and gives
        // a cone.
        MeshAsset* mesh = u < 0.5f    ? box
                          : u < 0.65f ? cylinder
                          : u < 0.8f  ? cone
                          : u < 0.9f  ? sphere
                                      : capsule;
        // A third in the view's wedge (±40° around +z), the rest anywhere around: about half
        // of them in view.
        const bool ahead = i % 3 == 0;
        // Angle 0 points along +z, because x takes the sine and z the cosine further down.
        const float angle =
            ahead ? glm::radians(-40.0f + 80.0f * unit(rng)) : glm::two_pi<float>() * unit(rng);
        // The square root spreads the objects about evenly over the area; without it they would
        // crowd round the camera. A draw of 0.25 gives 6 + 84 * 0.5 = 48. The 6 keeps the camera's
        // own place clear.
        const float radius = 6.0f + 84.0f * std::sqrt(unit(rng));
        GameObject& obj = world.CreateObject("Object");
        const float s = 0.6f + 1.4f * unit(rng);
        // The centre is raised by half the scale, so a mesh one unit high about its origin stands
        // on the ground: scale 1.4 puts it at 0.7.
        obj.transform.SetPosition({std::sin(angle) * radius, s * 0.5f, std::cos(angle) * radius});
        obj.transform.SetRotation(glm::angleAxis(glm::two_pi<float>() * unit(rng), glm::vec3(0, 1, 0)));
        obj.transform.SetLocalScale(glm::vec3(s));
        auto* r = obj.AddComponent<MeshRenderer>();
        r->mesh = AssetRef<MeshAsset>(mesh);
        r->color = palette[i % 5];
        // The movers are the objects nearest the camera, so they stand in the shadow map.
        if (static_cast<int>(movers.size()) < o.moving && radius < 30.0f) {
            // Taken in the order of creation among those within 30 m, so fewer than asked may be
            // found; the result line prints the number found. The address is kept while more
            // objects are created, so this relies on the world not moving them.
            movers.push_back(&obj);
        }
    }

    // Twenty emitters spread evenly from x -24 to 24, in four rows at z 25 to 55. Every fourth is
    // a fire, and the same remainder picks the row, so the five fires all stand in the nearest
    // one.
    for (int i = 0; i < (o.particles ? 20 : 0); ++i) {
        GameObject& fx = world.CreateObject("Smoke");
        const float x = -24.0f + 48.0f * static_cast<float>(i) / 19.0f;
        fx.transform.SetPosition({x, 0.5f, 25.0f + 10.0f * static_cast<float>(i % 4)});
        fx.transform.SetForward({0, 1, 0});
        auto* ps = fx.AddComponent<ParticleSystem>();
        ps->preset = i % 4 == 0 ? ParticlePreset::Fire : ParticlePreset::Smoke;
        ps->maxParticles = 100;
        ps->rate = 60; // over 100 alive at 2–3.5 s lifetimes: the pool stays full
        // Called once the preset, pool size and rate are set, and before the emitter starts, so
        // that it plays with these values.
        ps->ApplySettings();
        ps->Play();
    }
}

} // namespace

// Returns 2 for bad arguments and 1 when the graphics or the scene cannot be had. In both cases no
// JSON line is printed.
int RunRenderScene(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        return 2;
    }
    Log::SetMinimumLevel(LogLevel::Warning);
    auto context = GraphicsContext::CreateOffscreen();
    if (!context) {
        return 1;
    }
    Renderer renderer(*context);
    if (!renderer.IsReady()) {
        return 1;
    }
    renderer.SetTargetSize({o.width, o.height});
    renderer.Settings().shadowMapSize = 1024;
    renderer.Settings().shadows = o.shadows;
    renderer.Settings().renderScale = o.renderScale;
    // Any value but 0 turns on FXAA; the number is not a level of quality.
    renderer.Settings().antiAliasing = o.antiAliasing ? AntiAliasing::Fxaa : AntiAliasing::Off;

    // Started after the graphics context and the renderer exist, so load_ms holds only the world,
    // its scene and the render system's getting ready.
    const auto loadStart = std::chrono::steady_clock::now();
    World world;
    // The world is given the address of this local, which is why it is taken off again at the end.
    RenderSystem system(&renderer);
    world.AddSystem(&system);
    std::vector<GameObject*> movers;
    if (o.worldScene) {
        // Through the world, as the game loads a scene: the render system gets ready at the load.
        SceneLoader::Install(world);
        if (!world.LoadSceneNow(DataPath(o.sceneFile))) {
            std::fprintf(stderr, "render scene: %s did not load\n", o.sceneFile.c_str());
            return 1;
        }
    } else {
        // Objects created directly do not pass through a scene load, so the render system has to
        // be told to get ready once they all exist.
        BuildScene(world, o, movers);
        system.MakeReady(world);
    }
    const double loadMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count();
    // 1.5 degrees a frame is 90 degrees in 60 frames, a quarter turn for each second of game time.
    const glm::quat turn = glm::angleAxis(glm::radians(1.5f), glm::vec3(0, 1, 0));
    const auto moveObjects = [&] {
        // Does nothing for a scene from a file, where the list stays empty.
        for (GameObject* m : movers) {
            m->transform.SetRotation(turn * m->transform.rotation());
        }
    };

    auto font = Font::Default();
    int frameNumber = 0;
    char hud[128];
    // The drawer holds the font, the options, the frame number and the text buffer by reference,
    // so these locals must live for as long as frames are run.
    system.AddCanvasDrawer([&](Canvas2D& canvas) {
        if (!font || !o.hud) {
            return;
        }
        canvas.DrawRect({16, 16, 260, 70}, {0, 0, 0, 0.45f});
        // The frame number makes the text differ from one frame to the next, as a changing display
        // in play would.
        std::snprintf(hud, sizeof(hud), "Health 100   Ammo 30/90\nFrame %d", frameNumber);
        canvas.DrawText(*font, 22, {1, 1, 1, 1}, {26, 24}, hud);
        // Two thin bars crossing at the middle of the target: at width 1280 the upright one covers
        // x 639 to 641.
        canvas.DrawRect({static_cast<float>(o.width) / 2 - 1, static_cast<float>(o.height) / 2 - 12, 2, 24},
                        {1, 1, 1, 0.8f});
        canvas.DrawRect({static_cast<float>(o.width) / 2 - 12, static_cast<float>(o.height) / 2 - 1, 24, 2},
                        {1, 1, 1, 0.8f});
    });

    // The first frames are timed too: a scene made ready while it loads draws its first frame in
    // about the time of a steady one.
    const double dt = 1.0 / 60.0;
    std::vector<double> firstMs;
    // The objects are turned before the clock starts, so their upkeep is left out; what the turned
    // objects cost the world and the renderer is counted.
    const auto timedFrame = [&] {
        moveObjects();
        const auto t0 = std::chrono::steady_clock::now();
        world.RunFrame(dt);
        renderer.Finish(); // the frame is done when llvmpipe has drawn it, as a swap would wait
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    // The first five frame times come from here when the warm-up is long enough. With `--warmup 2`
    // the measured loop supplies the other three, and those count in the mean as well.
    for (int i = 0; i < o.warmup; ++i, ++frameNumber) {
        const double ms = timedFrame();
        if (firstMs.size() < 5) {
            firstMs.push_back(ms);
        }
    }
    // Room for all frames is taken now, so the lists do not allocate between measured frames.
    std::vector<double> frameMs, cpuMs;
    frameMs.reserve(static_cast<size_t>(o.frames));
    cpuMs.reserve(static_cast<size_t>(o.frames));
    int shadowRenders = 0;
    const auto runStart = std::chrono::steady_clock::now();
    for (int i = 0; i < o.frames; ++i, ++frameNumber) {
        frameMs.push_back(timedFrame());
        if (firstMs.size() < 5) {
            firstMs.push_back(frameMs.back());
        }
        // Read straight after the frame it belongs to, which keeps cpuMs in step with frameMs
        // entry by entry.
        cpuMs.push_back(system.LastCpuMs());
        shadowRenders += renderer.Stats().shadowMapRendered ? 1 : 0;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
    // A copy of the last frame's figures, taken before the screenshot. Only the shadow redraws are
    // summed over the run.
    const FrameStats stats = renderer.Stats();
    if (!o.screenshot.empty()) {
        renderer.SaveScreenshot(o.screenshot);
    }

    double sum = 0, cpuSum = 0;
    // One index serves both lists, since each measured frame added one entry to each. At least one
    // frame is enforced, so the divisions below have a count above zero.
    for (size_t i = 0; i < frameMs.size(); ++i) {
        sum += frameMs[i];
        cpuSum += cpuMs[i];
    }
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    // For 300 frames this is index 297, leaving two slower ones above it. The limit keeps the
    // index inside the list. A copy is sorted, so frameMs stays in time order.
    const double p99 =
        sorted[std::min(sorted.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(sorted.size())))];
    const double mean = sum / static_cast<double>(frameMs.size());
    // Adds up every mesh in the render system's list after the last frame; the line prints it
    // beside the triangles the renderer counted as drawn.
    long total = 0;
    for (const MeshInstance& m : system.List().meshes) {
        total += static_cast<long>(m.mesh->TriangleCount());
    }
    std::string first;
    // Joins the times into the inside of a JSON array. The comma is left out while the text is
    // still empty, so two frames give 1.000,2.000.
    for (double ms : firstMs) {
        char number[32];
        std::snprintf(number, sizeof(number), "%s%.3f", first.empty() ? "" : ",", ms);
        first += number;
    }
    // A scene from a file prints n as 0, because the object count plays no part in it.
    std::printf("{\"scene\":\"%s\",\"n\":%d,\"width\":%d,\"height\":%d,\"frames\":%d,\"fps\":%.1f,"
                "\"load_ms\":%.1f,\"first_ms\":[%s],\"mean_ms\":%.3f,\"p99_ms\":%.3f,\"cpu_ms\":%.3f,"
                "\"triangles_total\":%ld,\"in_view\":%d,"
                "\"triangles_drawn\":%ld,\"shadow_casters\":%d,\"moving\":%d,\"shadow_renders\":%d,\"draw_"
                "calls\":%d,\"particles\":%d,\"wall_s\":"
                "%.2f,\"renderer\":\"%s\"}\n",
                o.worldScene ? "render-world" : "render", o.worldScene ? 0 : o.objects, o.width, o.height,
                o.frames, 1000.0 / mean, loadMs, first.c_str(), mean, p99,
                cpuSum / static_cast<double>(cpuMs.size()), total, stats.instances, stats.triangles,
                stats.shadowCasters, static_cast<int>(movers.size()), shadowRenders, stats.drawCalls,
                stats.particles, wall, context->RendererName().c_str());
    // The system is declared after the world and so is destroyed before it. Taking it off first
    // keeps the world from being left with a pointer to a dead system.
    world.RemoveSystem(&system);
    return 0;
}

} // namespace dz::bench

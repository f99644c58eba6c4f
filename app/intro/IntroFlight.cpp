// Makes the intro flight video of the fly levels from the mission map itself: the map is loaded
// and drawn by the offscreen renderer along a scripted flight of the transport plane toward the
// first fly level's drop zone (inside the cabin, the plane passing a camera outside, the drop
// zone coming into view from under the nose, the open ramp), with a synthesised engine and wind
// track, and encoded by libavcodec. The build runs it whenever the map changes, so the film
// always shows the map the player lands on.
//
//   dropzone-intro-video --out FILE [--scene NAME|INDEX] [--seconds S] [--fps N] [--size WxH]
#include "app/EngineSetup.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UIRect.h"
#include "engine/video/VideoEncoder.h"
#include "game/flow/HUDManager.h"
#include "game/flow/LevelManager.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace dz {
namespace {

struct Options {
    std::string out;
    std::string scene = "1"; // the mission scene's index in the scene list
    double seconds = 10.0;
    int fps = 30;
    int width = 1280;
    int height = 720;
};

bool ParseInt(const char* text, int& out) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v)
            return false;
        ++i;
        if (a == "--out") {
            o.out = v;
        } else if (a == "--scene") {
            o.scene = v;
        } else if (a == "--seconds") {
            int s = 0;
            if (!ParseInt(v, s) || s < 2 || s > 60)
                return false;
            o.seconds = s;
        } else if (a == "--fps") {
            if (!ParseInt(v, o.fps) || o.fps < 10 || o.fps > 60)
                return false;
        } else if (a == "--size") {
            const char* x = std::strchr(v, 'x');
            if (!x)
                return false;
            const std::string w(v, x);
            if (!ParseInt(w.c_str(), o.width) || !ParseInt(x + 1, o.height) || o.width < 64 ||
                o.height < 64 || o.width > 3840 || o.height > 2160 || o.width % 2 || o.height % 2)
                return false;
        } else {
            return false;
        }
    }
    return !o.out.empty();
}

// The shots, by the film's clock.
constexpr double kCabinEnd = 3.6, kPassEnd = 7.0, kApproachEnd = 9.0;
constexpr float kSpeed = 60.0f;       // metres a second
constexpr float kAltitude = 170.0f;   // above the drop zone
constexpr float kShortOfZone = 60.0f; // where the film ends: the drop follows

enum class Shot { Cabin, Pass, Approach, Ramp };

Shot ShotAt(double t) {
    if (t < kCabinEnd)
        return Shot::Cabin;
    if (t < kPassEnd)
        return Shot::Pass;
    if (t < kApproachEnd)
        return Shot::Approach;
    return Shot::Ramp;
}

struct Flight {
    glm::vec3 zone{0.0f};       // the drop zone on the ground
    glm::vec3 heading{0, 0, 1}; // horizontal, unit
    double length = 10.0;

    glm::vec3 PlaneAt(double t) const {
        const float toGo = kSpeed * static_cast<float>(length - t) + kShortOfZone;
        return glm::vec3(zone.x, zone.y + kAltitude, zone.z) - heading * toGo;
    }
    glm::quat PlaneRotation(double t) const {
        const float roll = 2.5f * std::sin(static_cast<float>(t) * 0.7f);
        const float pitch = 0.8f * std::sin(static_cast<float>(t) * 0.45f + 1.0f);
        return LookRotation(heading) * EulerToQuat(glm::vec3(pitch, 0.0f, roll));
    }
    // The outside camera: beside the line of flight, a little above and ahead of the plane's
    // position in the middle of the pass, so the map shows beneath it.
    glm::vec3 PassCamera() const {
        const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), heading));
        return PlaneAt(5.7) + right * 22.0f + glm::vec3(0, 5, 0) + heading * 14.0f;
    }
};

struct CameraPose {
    glm::vec3 position;
    glm::quat rotation;
    float fov;
};

CameraPose CameraAt(const Flight& f, double t) {
    const glm::vec3 plane = f.PlaneAt(t);
    const glm::quat body = f.PlaneRotation(t);
    const float ft = static_cast<float>(t);
    // Hand-held shake inside the plane.
    const glm::quat shake =
        EulerToQuat(glm::vec3(0.35f * std::sin(ft * 13.0f) + 0.2f * std::sin(ft * 29.0f + 1.0f),
                              0.25f * std::sin(ft * 11.0f + 2.0f), 0.0f));
    switch (ShotAt(t)) {
    case Shot::Cabin:
        return {plane + body * glm::vec3(0.35f, 0.25f, 7.0f),
                body * EulerToQuat(glm::vec3(6, 180, 0)) * shake, 70.0f};
    case Shot::Pass: {
        const glm::vec3 eye = f.PassCamera();
        const glm::vec3 target = plane + f.heading * 3.0f;
        const float u = static_cast<float>((t - kCabinEnd) / (kPassEnd - kCabinEnd));
        return {eye, LookRotation(target - eye), 52.0f - 12.0f * u};
    }
    case Shot::Approach: {
        const glm::vec3 eye = plane + body * glm::vec3(0.0f, -2.9f, 11.5f);
        const float u = static_cast<float>((t - kPassEnd) / (kApproachEnd - kPassEnd));
        return {eye, LookRotation(f.zone - eye), 50.0f - 16.0f * u};
    }
    case Shot::Ramp:
    default:
        return {plane + body * glm::vec3(0.0f, 0.3f, -3.0f),
                body * EulerToQuat(glm::vec3(22, 180, 0)) * shake, 72.0f};
    }
}

// Black at the start and the end.
float FadeAt(double t, double length) {
    if (t < 0.5)
        return static_cast<float>(1.0 - t / 0.5);
    if (t > length - 0.6)
        return static_cast<float>(std::min(1.0, (t - (length - 0.6)) / 0.6));
    return 0.0f;
}

// Four turboprops and the wind, mixed for where the camera is.
class FlightSound {
public:
    explicit FlightSound(int rate) : rate(rate) {}

    // Appends `frames` stereo frames for the film's time t.. (one video frame's worth).
    void Render(const Flight& f, double t, int frames, std::vector<float>& out) {
        out.resize(static_cast<size_t>(frames) * 2);
        const Shot shot = ShotAt(t);
        float droneGain = 0.3f, windGain = 0.4f, muffle = 0.08f, windCut = 0.05f, doppler = 1.0f, pan = 0.0f;
        if (shot == Shot::Pass) {
            const glm::vec3 eye = f.PassCamera();
            const glm::vec3 plane = f.PlaneAt(t);
            const glm::vec3 toEar = eye - plane;
            const float d = std::max(glm::length(toEar), 1.0f);
            const float closing = glm::dot(f.heading * kSpeed, toEar / d);
            doppler = 340.0f / (340.0f - closing);
            droneGain = std::min(1.0f, 45.0f / d) * 0.55f;
            windGain = 0.06f;
            muffle = 0.6f;
            windCut = 0.02f;
            const CameraPose pose = CameraAt(f, t);
            pan = glm::dot(-toEar / d, pose.rotation * glm::vec3(1, 0, 0));
        } else if (shot == Shot::Approach) {
            droneGain = 0.45f;
            windGain = 0.22f;
            muffle = 0.3f;
            windCut = 0.08f;
        }
        const float fade = 1.0f - FadeAt(t, f.length);
        const float left = std::sqrt(0.5f * (1.0f - pan)), right = std::sqrt(0.5f * (1.0f + pan));
        for (int i = 0; i < frames; ++i) {
            // Parameters glide, so a cut does not click.
            constexpr float kGlide = 0.002f;
            sDrone += (droneGain * fade - sDrone) * kGlide;
            sWind += (windGain * fade - sWind) * kGlide;
            sMuffle += (muffle - sMuffle) * kGlide;
            sDoppler += (doppler - sDoppler) * kGlide;
            sLeft += (left - sLeft) * kGlide;
            sRight += (right - sRight) * kGlide;
            float drone = 0.0f;
            for (int e = 0; e < 4; ++e) {
                const double freq = 86.0 * (1.0 + 0.013 * e) * sDoppler;
                phase[e] =
                    std::fmod(phase[e] + 2.0 * glm::pi<double>() * freq / rate, 2.0 * glm::pi<double>());
                // Blade passes: the hum throbs at four times the shaft's rate.
                const float throb = 0.75f + 0.25f * static_cast<float>(std::sin(phase[e] * 0.25 + e));
                float v = 0.0f;
                for (int h = 1; h <= 6; ++h)
                    v += static_cast<float>(std::sin(phase[e] * h)) / static_cast<float>(h);
                drone += v * throb * 0.25f;
            }
            lowDrone += (drone - lowDrone) * sMuffle;
            const float white = random.Range(-1.0f, 1.0f);
            lowWind += (white - lowWind) * windCut;
            rumble += (lowWind - rumble) * 0.3f;
            const float mono = lowDrone * sDrone + rumble * 3.0f * sWind;
            out[static_cast<size_t>(i) * 2] = std::clamp(mono * sLeft * 1.41f, -1.0f, 1.0f);
            out[static_cast<size_t>(i) * 2 + 1] = std::clamp(mono * sRight * 1.41f, -1.0f, 1.0f);
        }
    }

private:
    int rate;
    Random random{20261225u};
    double phase[4] = {0, 1, 2, 3};
    float lowDrone = 0, lowWind = 0, rumble = 0;
    float sDrone = 0, sWind = 0, sMuffle = 0.08f, sDoppler = 1, sLeft = 0.707f, sRight = 0.707f;
};

// The drop zone of the first fly level (else the level table's first drop position, the
// scene's drop marker, or the origin), on the ground beneath it.
glm::vec3 FindZone(World& world) {
    glm::vec3 zone(0.0f);
    bool found = false;
    if (LevelManager* manager = world.FindComponent<LevelManager>().Get()) {
        for (const Ref<Levels>& l : manager->m_levels) {
            const Levels* level = l.Get();
            if (level && level->FlyAnimation && level->DropPos) {
                zone = level->DropPos->transform.position();
                found = true;
                break;
            }
        }
        if (!found && manager->m_Droplocation) {
            zone = manager->m_Droplocation->transform.position();
            found = true;
        }
    }
    RaycastHit hit;
    if (Physics::Raycast(zone + glm::vec3(0, 2000, 0), glm::vec3(0, -1, 0), &hit, 4000.0f))
        zone.y = hit.point.y;
    return zone;
}

// Only the map is filmed: no interface, no player, no level running its chain.
void StripForFilming(World& world) {
    std::vector<Camera*> cameras;
    world.FindComponents<Camera>(cameras);
    for (Camera* c : cameras)
        c->SetEnabled(false);
    std::vector<GameObject*> hide;
    for (GameObject* root : world.Roots()) {
        if (root->GetComponentInChildren<Canvas>(true) || root->GetComponent<LevelManager>() ||
            root->GetComponent<HUDManager>() || root->tag == "Player")
            hide.push_back(root);
    }
    for (GameObject* o : hide)
        o->SetActive(false);
    // The map's haze is set for a player on the ground; from the plane the view reaches the
    // horizon, as on a clear day at altitude.
    if (RenderEnvironment* env = world.FindComponent<RenderEnvironment>().Get()) {
        env->fogStart = std::max(env->fogStart, 350.0f);
        env->fogEnd = std::max(env->fogEnd, 1400.0f);
    }
}

int Run(const Options& o) {
    auto context = GraphicsContext::CreateOffscreen();
    if (!context) {
        std::fprintf(stderr, "dropzone-intro-video: no offscreen OpenGL context\n");
        return 1;
    }
    Renderer renderer(*context);
    if (!renderer.IsReady()) {
        std::fprintf(stderr, "dropzone-intro-video: the renderer could not start\n");
        return 1;
    }
    renderer.SetTargetSize({o.width, o.height});
    EngineRuntime runtime(EngineOptions{false, &renderer});
    if (!runtime.Ready())
        return 2;
    runtime.UI().SetScreenSize(o.width, o.height);
    Screen::SetSize(o.width, o.height);
    World& world = runtime.GetWorld();
    int index = -1;
    std::string file =
        ParseInt(o.scene.c_str(), index) && index >= 0 && index < static_cast<int>(world.SceneList().size())
            ? world.SceneList()[static_cast<size_t>(index)]
            : world.SceneFileOf(o.scene);
    if (!world.LoadSceneNow(file)) {
        std::fprintf(stderr, "dropzone-intro-video: the scene %s could not be loaded\n", file.c_str());
        return 2;
    }
    Flight flight;
    flight.length = o.seconds;
    flight.zone = FindZone(world);
    const glm::vec2 fromCentre(flight.zone.x, flight.zone.z);
    if (glm::length(fromCentre) > 60.0f)
        flight.heading = glm::normalize(glm::vec3(fromCentre.x, 0.0f, fromCentre.y));
    StripForFilming(world);

    std::string error;
    Template* planeTemplate = SceneLoader::LoadTemplate("TransportPlane", error);
    Template* markerTemplate = SceneLoader::LoadTemplate("DropMarker", error);
    if (!planeTemplate || !markerTemplate) {
        std::fprintf(stderr, "dropzone-intro-video: %s\n", error.c_str());
        return 2;
    }
    GameObject* plane = world.Instantiate(planeTemplate, flight.PlaneAt(0), flight.PlaneRotation(0));
    world.Instantiate(markerTemplate, flight.zone + glm::vec3(0, 0.05f, 0), glm::quat(1, 0, 0, 0));
    GameObject& eye = world.CreateObject("IntroCamera");
    eye.tag = "MainCamera";
    Camera* camera = eye.AddComponent<Camera>();
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 1500.0f;
    float fade = 1.0f;
    runtime.Render().AddCanvasDrawer([&](Canvas2D& canvas) {
        if (fade > 0.0f)
            canvas.DrawRect(
                Rect{0, 0, static_cast<float>(canvas.Width()), static_cast<float>(canvas.Height())},
                glm::vec4(0, 0, 0, fade));
    });

    VideoEncodeSettings settings;
    settings.width = o.width;
    settings.height = o.height;
    settings.frameRate = o.fps;
    settings.quality = 3;
    settings.audio = true;
    auto encoder = VideoEncoder::Create(o.out, settings, error);
    if (!encoder) {
        std::fprintf(stderr, "dropzone-intro-video: %s\n", error.c_str());
        return 1;
    }
    FlightSound sound(settings.audioRate);
    std::vector<float> samples;
    std::vector<uint8_t> rgba;
    const int frames = static_cast<int>(std::lround(o.seconds * o.fps));
    const int perFrame = settings.audioRate / o.fps;
    for (int f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / o.fps;
        plane->transform.SetPosition(flight.PlaneAt(t));
        plane->transform.SetRotation(flight.PlaneRotation(t));
        const CameraPose pose = CameraAt(flight, t);
        eye.transform.SetPosition(pose.position);
        eye.transform.SetRotation(pose.rotation);
        camera->fieldOfView = pose.fov;
        fade = FadeAt(t, o.seconds);
        world.RunFrame(1.0 / o.fps);
        if (!renderer.ReadPixels(rgba) || rgba.size() != static_cast<size_t>(o.width) * o.height * 4) {
            std::fprintf(stderr, "dropzone-intro-video: could not read frame %d back\n", f);
            return 1;
        }
        sound.Render(flight, t, perFrame, samples);
        if (!encoder->AddFrame(rgba.data()) || !encoder->AddAudio(samples.data(), perFrame)) {
            std::fprintf(stderr, "dropzone-intro-video: %s\n", encoder->Error().c_str());
            return 1;
        }
    }
    if (!encoder->Finish()) {
        std::fprintf(stderr, "dropzone-intro-video: %s\n", encoder->Error().c_str());
        return 1;
    }
    std::printf(
        "dropzone-intro-video: wrote %s (%d frames, %d x %d, %d a second) of %s, toward the drop zone "
        "at (%.1f, %.1f, %.1f)\n",
        o.out.c_str(), frames, o.width, o.height, o.fps, file.c_str(), flight.zone.x, flight.zone.y,
        flight.zone.z);
    return 0;
}

} // namespace
} // namespace dz

int main(int argc, char** argv) {
    dz::Options options;
    if (!dz::ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: dropzone-intro-video --out FILE [--scene NAME|INDEX] [--seconds 2..60] "
                             "[--fps 10..60] [--size WxH]\n");
        return 2;
    }
    return dz::Run(options);
}

#pragma once
// Scenario helpers for the vehicles scene: a document around data/scenes/vehicles.json, timeline
// entries, and reading the printed probes back.

#include "tests/game/player/ScenarioLines.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace dz::test {

using nlohmann::json;

inline const std::string kCar = "Car";
inline const std::string kHeli = "Helicopter/HeliBody";
inline const std::string kPlayerCamera = "Player/MouseControl/kickGO/CameraHolder/MainCamera";

inline json VehiclesScenario(int frames) {
    return {{"scene", "data/scenes/vehicles.json"},
            {"seed", 1},
            {"frameTime", 1.0 / 60.0},
            {"frames", frames},
            {"timeline", json::array()}};
}
inline json Probe(const std::string& path, const std::string& component, const std::string& field) {
    return {{"path", path}, {"component", component}, {"field", field}};
}
inline void At(json& s, int frame, const std::string& key, const json& value) {
    s["timeline"].push_back({{"frame", frame}, {key, value}});
}
inline void Set(json& s, int frame, const std::string& path, const std::string& component,
                const std::string& field, const json& value) {
    At(s, frame, "set", {{"path", path}, {"component", component}, {"field", field}, {"value", value}});
}
inline void ProbeEvery(json& s, int from, int to, int step, const json& probes) {
    for (int f = from; f < to; f += step)
        At(s, f, "probe", probes);
}
inline ScenarioOutput RunVehicles(const json& s, const std::string& name) {
    const std::string text = s.dump();
    return RunScenarioCapture(name, &text);
}
// The player looks down at the car beside it: the use ray reaches the car's side within 2 units.
inline void LookAtCar(json& s) {
    Set(s, 0, kPlayerCamera, "MouseLookNew", "rotationY", -25.0);
}
// The car's engine running without a driver's entry (for the car's own figures).
inline void DriveCarAlone(json& s, int frame) {
    Set(s, frame, kCar, "Rigidbody", "isKinematic", false);
    Set(s, frame, kCar, "RaycastCar", "engineRunning", true);
}

inline float Len(float x, float z) {
    return std::sqrt(x * x + z * z);
}

} // namespace dz::test

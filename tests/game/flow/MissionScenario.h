/*
 * Builds a scenario as a JSON document in memory, runs it from its serialized text and reads back
 * what its probes captured. Mission makes the document, the timeline helpers append to it through
 * At, and RunMission must come last, since only entries already present are dumped.
 */
#pragma once
// Scenario helpers for the mission test level: a document around data/scenes/mission-test.json,
// timeline entries, and reading the printed probes back.

#include "tests/game/player/ScenarioLines.h"

#include <nlohmann/json.hpp>

#include <string>

namespace dz::test {

using nlohmann::json;

// The timeline starts as an empty array for At to append to; callers may replace "scene" before
// the run.
inline json Mission(int frames, const json& store = json::object()) {
    return {{"scene", "data/scenes/mission-test.json"},
            {"frames", frames},
            {"store", store},
            {"timeline", json::array()}};
}
// Appends one object per call, in call order without sorting: At(s, 0, "cursor", "locked") adds
// {"frame": 0, "cursor": "locked"}.
inline void At(json& s, int frame, const std::string& key, const json& value) {
    s["timeline"].push_back({{"frame", frame}, {key, value}});
}
inline void Call(json& s, int frame, const std::string& path, const std::string& component,
                 const std::string& method, const json& args = json::array()) {
    At(s, frame, "call", {{"path", path}, {"component", component}, {"method", method}, {"args", args}});
}
inline void Set(json& s, int frame, const std::string& path, const std::string& component,
                const std::string& field, const json& value) {
    At(s, frame, "set", {{"path", path}, {"component", component}, {"field", field}, {"value", value}});
}
inline void Probe(json& s, int frame, const std::string& path, const std::string& component,
                  const std::string& field) {
    // The probe value is a list, here of one field.
    At(s, frame, "probe", json::array({{{"path", path}, {"component", component}, {"field", field}}}));
}
inline ScenarioOutput RunMission(const json& s, const std::string& name) {
    const std::string text = s.dump();
    return RunScenarioCapture(name, &text);
}
inline std::string Text(const ScenarioOutput& out, int frame, const std::string& path) {
    const json& v = out.Probe(frame, path, "UIText", "text");
    return v.is_string() ? v.get<std::string>() : "<none>";
}
inline bool Active(const ScenarioOutput& out, int frame, const std::string& path) {
    const json& v = out.Probe(frame, path, "GameObject", "active");
    // False also covers a value that is not a boolean.
    return v.is_boolean() && v.get<bool>();
}

} // namespace dz::test

#pragma once
// Scenario helpers for the damage receivers and the score: builds scenario documents around an
// inline scene and runs them through the real runner.

#include "tests/game/player/ScenarioLines.h"

#include <nlohmann/json.hpp>

#include <string>

namespace dz::test {

using nlohmann::json;

// The score object as the range has it: named and tagged "ScoreManager", its own source for the
// hit and buy sounds, a second for the pay-out and a third for the announcements.
inline json ScoreManagerObject() {
    return json::parse(R"({
      "name": "ScoreManager", "tag": "ScoreManager",
      "components": [
        {"type": "AudioSource"},
        {"type": "ManagerScore", "fields": {
          "rewardSound": "score_reward", "hitSound": "hit_marker", "buySound": "score_buy",
          "aSource": "ScoreManager/Reward", "quakeASource": "ScoreManager/Announcer",
          "streakKillSounds": ["streak_double", "streak_triple"]}}
      ],
      "children": [
        {"name": "Reward", "components": [{"type": "AudioSource"}]},
        {"name": "Announcer", "components": [{"type": "AudioSource"}]}
      ]})");
}

inline json Scenario(const json& objects, int frames, double frameTime) {
    return {{"scene", {{"name", "test"}, {"objects", objects}}},
            {"seed", 1},
            {"frameTime", frameTime},
            {"frames", frames},
            {"timeline", json::array()}};
}

inline json ProbeOf(const std::string& path, const std::string& component, const std::string& field) {
    return {{"path", path}, {"component", component}, {"field", field}};
}

inline void At(json& s, int frame, const std::string& key, const json& value) {
    s["timeline"].push_back({{"frame", frame}, {key, value}});
}

inline void ProbeEveryFrame(json& s, const json& probes) {
    for (int f = 0; f < s["frames"].get<int>(); ++f)
        At(s, f, "probe", probes);
}

inline json SendTo(const std::string& path, const std::string& message, const json& arg = nullptr,
                   const std::string& delivery = "object") {
    json j = {{"path", path}, {"message", message}, {"delivery", delivery}};
    if (!arg.is_null())
        j["arg"] = arg;
    return j;
}

inline ScenarioOutput RunScenarioJson(const json& scenario, const std::string& name) {
    const std::string text = scenario.dump();
    return RunScenarioCapture(name, &text);
}

} // namespace dz::test

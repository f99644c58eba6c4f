/*
 * Gives tests one way to run a scenario and query its result. A run writes its lines into a memory
 * stream, the text is then split into lines and parsed as JSON, and each recognised line is filed
 * in a ScenarioOutput. Tests read that object through lookups which record a test failure for a
 * missing probe and still return a value, so a test goes on after a bad lookup.
 */
#pragma once
// Runs a scenario file of this folder through the real runner and indexes what it printed:
// probes by (frame, path, component, field) and traced events in order.

#include "app/ScenarioRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace dz::test {

struct ScenarioOutput {
    int exitCode = -1;
    std::string error;
    // One value is held per key, so a later line with the same frame, path, component and field
    // replaces the earlier one.
    std::map<std::tuple<int, std::string, std::string, std::string>, nlohmann::json> probes;
    std::vector<nlohmann::json> events;
    nlohmann::json final;
    std::map<int, nlohmann::json> stores; // {"store": true} probes by frame

    // The store as a store probe printed it after `frame` (null when there was none).
    const nlohmann::json& Store(int frame) const {
        static const nlohmann::json kMissing;
        auto it = stores.find(frame);
        if (it == stores.end()) {
            ADD_FAILURE() << "no store probe at frame " << frame;
            return kMissing;
        }
        return it->second;
    }

    const nlohmann::json& Probe(int frame, const std::string& path, const std::string& component,
                                const std::string& field) const {
        // Static because the method returns a reference, which must outlive the call; a null value
        // also lets Number and Axis fall back to their sentinel.
        static const nlohmann::json kMissing;
        auto it = probes.find({frame, path, component, field});
        if (it == probes.end()) {
            ADD_FAILURE() << "no probe at frame " << frame << " of " << path << " " << component << "."
                          << field;
            return kMissing;
        }
        return it->second;
    }
    float Number(int frame, const std::string& path, const std::string& component,
                 const std::string& field) const {
        const nlohmann::json& v = Probe(frame, path, component, field);
        // The sentinel is far below ordinary readings, so a missing or non-numeric value fails a
        // check such as "at least 50".
        return v.is_number() ? v.get<float>() : -1e9f;
    }
    float Axis(int frame, const std::string& path, const std::string& component, const std::string& field,
               int axis) const {
        const nlohmann::json& v = Probe(frame, path, component, field);
        // The axis must be within the array's length, as indexing a const array is unchecked.
        return v.is_array() ? v[static_cast<size_t>(axis)].get<float>() : -1e9f;
    }
    // Traced sounds of one clip, as (frame, volume).
    std::vector<std::pair<int, float>> Sounds(const std::string& clip) const {
        std::vector<std::pair<int, float>> out;
        for (const nlohmann::json& e : events)
            if (e.value("event", "") == "sound" && e.value("clip", "") == clip)
                out.emplace_back(e["frame"].get<int>(), e["volume"].get<float>());
        return out;
    }
    int CountEvents(const std::string& event, const std::string& pathPart) const {
        int n = 0;
        // The path matches on any substring: "Car" also counts "Car/EngineSound", and an empty
        // part matches events that have no path.
        for (const nlohmann::json& e : events)
            if (e.value("event", "") == event && e.value("path", "").find(pathPart) != std::string::npos)
                ++n;
        return n;
    }
};

// Indexes the runner's printed lines.
inline ScenarioOutput ParseScenarioOutput(const ScenarioResult& r, const std::string& text,
                                          const std::string& name) {
    ScenarioOutput out;
    out.exitCode = r.exitCode;
    out.error = r.error;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        // With exceptions turned off, text that is not JSON comes back as a discarded value, so
        // such lines are skipped instead of ending the test.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded())
            continue;
        // The first matching key decides, so a line with both "final" and "event" is kept only as
        // final. JSON with none of these keys is dropped.
        if (j.contains("final"))
            out.final = j;
        else if (j.contains("event"))
            out.events.push_back(j);
        else if (j.contains("store"))
            out.stores[j["frame"].get<int>()] = j["store"];
        else if (j.contains("field"))
            out.probes[{j["frame"].get<int>(), j["path"].get<std::string>(),
                        j["component"].get<std::string>(), j["field"].get<std::string>()}] = j["value"];
    }
    // A non-fatal check, so the parsed output is still returned after a failed run.
    EXPECT_EQ(out.exitCode, 0) << name << ": " << out.error;
    return out;
}

// Runs a scenario file (or, when `text` is given, a scenario text) through the real runner.
inline ScenarioOutput RunScenarioCapture(const std::string& file, const std::string* text = nullptr) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* mem = open_memstream(&buffer, &size);
    ScenarioResult r = text ? RunScenarioText(*text, file, mem) : RunScenarioFile(file, mem);
    // Closing flushes the stream and settles buffer and size, so it must come before they are
    // read. The buffer then belongs to the caller, hence the free after the copy.
    std::fclose(mem);
    std::string printed(buffer, size);
    std::free(buffer);
    return ParseScenarioOutput(r, printed, file);
}

inline ScenarioOutput RunPlayerScenario(const std::string& name) {
    // The name is appended unchanged, so it must include the file's extension.
    return RunScenarioCapture("tests/game/player/scenarios/" + name);
}

} // namespace dz::test

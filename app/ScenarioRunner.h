#pragma once
// The headless way to run the game: a scene driven by a scripted timeline at a fixed frame time
// and seed, printing probes and traced events as JSON lines (docs/scenarios.md). The same file
// gives the same output on every run.

#include <cstdio>
#include <string>

namespace dz {

struct ScenarioResult {
    int exitCode = 0; // 0 ran, 2 bad scenario (the error says why)
    std::string error;
};

// Runs the scenario in `file` and writes its lines to `out`.
ScenarioResult RunScenarioFile(const std::string& file, std::FILE* out);
ScenarioResult RunScenarioText(const std::string& text, const std::string& label, std::FILE* out);

} // namespace dz

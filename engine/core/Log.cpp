/*
 * Filters lines by level, prints them to stderr and hands them to the registered sinks, using one
 * state shared by the whole program. LogCapture is built on the same calls: it registers a sink
 * that stores lines and removes it when destroyed.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace dz {
namespace {

struct SinkEntry {
    int id;
    LogSink sink;
};

struct LogState {
    std::vector<SinkEntry> sinks;
    int nextId = 1;
    bool toStderr = true;
    LogLevel minimum = LogLevel::Debug;
};

LogState& State() {
    static LogState state;
    return state;
}

} // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    if (level < s.minimum)
        return;
    if (s.toStderr)
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
    // A sink may add or remove sinks; walk a copy of the ids.
    for (size_t i = 0; i < s.sinks.size(); ++i) {
        // Copied because the call may add or remove sinks, which can move or destroy the stored
        // function while it runs.
        LogSink sink = s.sinks[i].sink;
        sink(level, text);
    }
}

int Log::AddSink(LogSink sink) {
    LogState& s = State();
    // Ids count up and are not handed back on removal, so a stale id does not hit a newer sink.
    int id = s.nextId++;
    s.sinks.push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().sinks;
    for (auto it = sinks.begin(); it != sinks.end(); ++it) {
        if (it->id == id) {
            sinks.erase(it);
            return;
        }
    }
}

void Log::SetStderr(bool on) {
    State().toStderr = on;
}
void Log::SetMinimumLevel(LogLevel level) {
    State().minimum = level;
}

LogCapture::LogCapture(bool silenceStderr) {
    // Only the capture that switched stderr off restores it. A nested one finds it off already and
    // leaves the outer silence in place.
    if (silenceStderr && State().toStderr) {
        restoreStderr = true;
        Log::SetStderr(false);
    }
    // The sink holds this, so a capture must stay at one address.
    sinkId = Log::AddSink([this](LogLevel level, std::string_view text) {
        lines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(sinkId);
    if (restoreStderr)
        Log::SetStderr(true);
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (const Line& l : lines)
        if (l.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (const Line& l : lines)
        n += l.level == level ? 1 : 0;
    return n;
}

} // namespace dz

#pragma once
// The debug log: levels, written to stderr, and capturable by tests and the scenario runner.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

const char* LogLevelName(LogLevel level);

// A sink sees every line at or above the log's minimum level. Sinks are called in the order they
// were added; the stderr sink is on unless switched off (the runner switches it off).
using LogSink = std::function<void(LogLevel, std::string_view)>;

class Log {
public:
    static void Write(LogLevel level, std::string_view text);
    static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    // Returns an id for RemoveSink.
    static int AddSink(LogSink sink);
    static void RemoveSink(int id);
    static void SetStderr(bool on);
    static void SetMinimumLevel(LogLevel level);
};

// Collects log lines for as long as it lives; tests use it to check what was logged.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    explicit LogCapture(bool silenceStderr = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return lines; }
    bool Contains(std::string_view fragment) const;
    int Count(LogLevel level) const;
    void Clear() { lines.clear(); }

private:
    std::vector<Line> lines;
    int sinkId = 0;
    bool restoreStderr = false;
};

} // namespace dz

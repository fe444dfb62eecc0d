// The engine's log: Info, Warning and Error lines to stderr and to a log file in the data folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);
    // An info line for the log file (and a test's capture) only, never the terminal: routine
    // notes such as the stand-in outside services' start-up, which nobody at the terminal needs.
    static void Detail(std::string_view text);

    // Opens (appends to) a log file; an empty path closes it.
    static void SetFile(const std::string& path);
    // Lines are still written to stderr unless quiet.
    static void SetQuiet(bool quiet);

private:
    static void WriteTo(LogLevel level, std::string_view text, bool terminal);
};

// Captures every line written while it lives (for tests); nests.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    // A line of this level that is exactly the text, or that holds it.
    bool Contains(LogLevel level, std::string_view text) const;
    bool Mentions(LogLevel level, std::string_view part) const;
    size_t Count(LogLevel level) const;
    void Clear() { lines_.clear(); }

private:
    friend class Log;
    std::vector<LogLine> lines_;
    ScopedLogCapture* previous_;
    bool previousQuiet_;
};

}  // namespace engine

/*
 * Sends each log line to up to three places: the current capture, stderr and the log file. The
 * public calls all end in WriteTo, which holds one mutex while it writes, so lines from several
 * threads do not mix. The same mutex guards changes to the file, the quiet flag and the capture
 * pointer. A ScopedLogCapture puts itself in front of the previous one and restores it when it
 * ends.
 */
#include "engine/io/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/io/data_files.h"

namespace engine {
namespace {

// Built on first use, so logging works even from another file's static initialisers.
std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}
FILE* g_file = nullptr;
bool g_quiet = false;
ScopedLogCapture* g_capture = nullptr;

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) { WriteTo(level, text, true); }
void Log::Detail(std::string_view text) { WriteTo(LogLevel::Info, text, false); }

void Log::WriteTo(LogLevel level, std::string_view text, bool terminal) {
    std::lock_guard<std::mutex> lock(LogMutex());
    // The capture comes before the quiet test, so it also receives lines that stderr does not
    // show.
    if (g_capture) {
        g_capture->lines_.push_back({level, std::string(text)});
    }
    if (terminal && !g_quiet) {
        // The precision bounds the print, as a string_view need not end in a zero byte.
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    }
    if (g_file) {
        std::fprintf(g_file, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
        // Flushed per line, so the line has left the process's buffer if it crashes next.
        std::fflush(g_file);
    }
}

void Log::SetFile(const std::string& path) {
    std::string note;
    int error = 0;
    {
        // The lock covers this block only: the warnings below take the same non-recursive mutex
        // and would deadlock under it.
        std::lock_guard<std::mutex> lock(LogMutex());
        if (g_file) std::fclose(g_file);
        g_file = nullptr;
        if (path.empty()) return;
        // Never through a link, never a FIFO (it would hold the start until someone reads it).
        const int fd = OpenDataFile(path, O_WRONLY | O_CREAT | O_APPEND, &note);
        error = fd < 0 ? errno : 0;
        // Once fdopen succeeds, the stream owns the descriptor and fclose closes both.
        if (fd >= 0 && !(g_file = ::fdopen(fd, "a"))) ::close(fd);
    }
    if (!note.empty()) Warning("Log: " + note + ".");
    if (error)
        Warning("Log: " + path + " cannot be written (" + std::strerror(error) +
                "); the log goes to the terminal only.");
}

void Log::SetQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(LogMutex());
    g_quiet = quiet;
}

// Nested captures must end in reverse order, since each restores the state it found. Meanwhile
// only the innermost one receives lines.
ScopedLogCapture::ScopedLogCapture() {
    std::lock_guard<std::mutex> lock(LogMutex());
    previous_ = g_capture;
    previousQuiet_ = g_quiet;
    g_capture = this;
    g_quiet = true;
}

ScopedLogCapture::~ScopedLogCapture() {
    std::lock_guard<std::mutex> lock(LogMutex());
    g_capture = previous_;
    g_quiet = previousQuiet_;
}

bool ScopedLogCapture::Contains(LogLevel level, std::string_view text) const {
    for (const auto& l : lines_)
        if (l.level == level && l.text == text) return true;
    return false;
}

// An empty part matches any line of the level.
bool ScopedLogCapture::Mentions(LogLevel level, std::string_view part) const {
    for (const auto& l : lines_)
        if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
}

size_t ScopedLogCapture::Count(LogLevel level) const {
    size_t n = 0;
    for (const auto& l : lines_)
        if (l.level == level) ++n;
    return n;
}

}  // namespace engine

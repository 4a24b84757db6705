/*
 * Sends each message first to a spdlog logger on standard error, then to every registered capture.
 * Captures add themselves to a shared list on construction and leave it on destruction. One mutex
 * guards that list, and each capture has another for its own entries.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>

namespace engine {
namespace {

struct Captures {
    std::mutex mutex;
    std::vector<LogCapture*> live;
};

// A function-local static is built on first use, so logging works even during the start-up of
// other static objects.
Captures& AllCaptures() {
    static Captures captures;
    return captures;
}

// The logger is made once, because spdlog refuses a second logger registered under the same name.
spdlog::logger& Logger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto made = spdlog::stderr_color_mt("orvel3d");
        made->set_pattern("%H:%M:%S.%e %^%l%$ %v");
        // Tests capture what they need; ORVEL_LOG_QUIET keeps their output readable.
        if (const char* quiet = std::getenv("ORVEL_LOG_QUIET"); quiet && *quiet == '1') {
            // This silences standard error only; captures are fed separately and still receive
            // every line.
            made->set_level(spdlog::level::off);
        }
        return made;
    }();
    return *logger;
}

}  // namespace

namespace log {

void Write(LogLevel level, std::string_view message) {
    switch (level) {
        case LogLevel::Info:
            // The message is passed as an argument, not as the format, so braces inside it are
            // printed as they are.
            Logger().info("{}", message);
            break;
        case LogLevel::Warning:
            Logger().warn("{}", message);
            break;
        case LogLevel::Error:
            Logger().error("{}", message);
            break;
    }
    Captures& captures = AllCaptures();
    // Held through the whole loop, so no capture can finish its destructor while a line is being
    // appended to it. Locks are taken in the order list, then capture.
    std::lock_guard lock(captures.mutex);
    for (LogCapture* capture : captures.live) capture->Append(level, message);
}

void Info(std::string_view message) {
    Write(LogLevel::Info, message);
}
void Warning(std::string_view message) {
    Write(LogLevel::Warning, message);
}
void Error(std::string_view message) {
    Write(LogLevel::Error, message);
}

}  // namespace log

LogCapture::LogCapture() {
    Captures& captures = AllCaptures();
    std::lock_guard lock(captures.mutex);
    captures.live.push_back(this);
}

LogCapture::~LogCapture() {
    Captures& captures = AllCaptures();
    // Waits for a write in progress before the entries are destroyed.
    std::lock_guard lock(captures.mutex);
    std::erase(captures.live, this);
}

void LogCapture::Append(LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex);
    entries.push_back({level, std::string(message)});
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(mutex);
    // Returns a copy, which stays valid while other threads keep logging.
    return entries;
}

bool LogCapture::Contains(std::string_view fragment, LogLevel level) const {
    std::lock_guard lock(mutex);
    return std::any_of(entries.begin(), entries.end(), [&](const LogEntry& entry) {
        return entry.level == level && entry.message.find(fragment) != std::string::npos;
    });
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex);
    return std::any_of(entries.begin(), entries.end(), [&](const LogEntry& entry) {
        return entry.message.find(fragment) != std::string::npos;
    });
}

std::string LogCapture::Text() const {
    std::lock_guard lock(mutex);
    std::string text;
    for (const LogEntry& entry : entries) {
        text += entry.message;
        text += '\n';
    }
    return text;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex);
    entries.clear();
}

}  // namespace engine

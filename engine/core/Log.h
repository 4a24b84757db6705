#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string message;
};

// The app's log. Each line goes to standard error through spdlog and to every live capture.
// Safe to call from any thread.
namespace log {
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);
}  // namespace log

// Records every line logged while it lives; for tests and for the automation interface.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    // True when some line at `level` contains `fragment`.
    bool Contains(std::string_view fragment, LogLevel level) const;
    bool Contains(std::string_view fragment) const;
    // Every captured message joined by newlines, for scanning or printing.
    std::string Text() const;
    void Clear();

private:
    friend void log::Write(LogLevel, std::string_view);
    void Append(LogLevel level, std::string_view message);
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

}  // namespace engine

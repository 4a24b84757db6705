#include "engine/realtime/RoomWarnings.h"

#include "engine/core/Log.h"

namespace engine::realtime {

void RoomWarnings::Warn(RoomWarning kind, int sender, const std::string& line, double now) {
    std::pair<RoomWarning, int> key{kind, sender};
    if (!windows.contains(key) && windows.size() >= MAXIMUM_SENDERS) key.second = -1;
    auto found = windows.find(key);
    if (found != windows.end()) {
        // Within its window, or in the next one before a tick wrote the count: counted, and the
        // window's first such warning is the one its count line repeats.
        if (found->second.more == 0) found->second.line = line;
        ++found->second.more;
        return;
    }
    log::Warning(line);
    windows[key] = {now, line, 0};
}

void RoomWarnings::Tick(double now) {
    for (auto window = windows.begin(); window != windows.end();) {
        Window& current = window->second;
        if (now - current.start < WINDOW_SECONDS) {
            ++window;
            continue;
        }
        if (current.more == 0) {
            // Quiet for a whole window: the next one is written at once.
            window = windows.erase(window);
            continue;
        }
        log::Warning(current.line + " (" + std::to_string(current.more) +
                     " more like it in the last second)");
        current.start = now;
        current.more = 0;
        ++window;
    }
}

void RoomWarnings::Clear() {
    windows.clear();
}

}  // namespace engine::realtime

#pragma once

#include "engine/core/Forward.h"

#include <functional>
#include <string>

// Where the media pop-out windows meet the space they open in. The panes hand their media over
// to a new window made from one of these panel templates; the scene that offers pop-outs
// registers the templates and sets `registerWindow`, which names the window and gives it its
// place there (an outliner row), or answers false when it can give none. The media library
// itself knows nothing of that space.
class PopOutWindow {
public:
    enum class Kind { VIDEO, AUDIO, IMAGE };

    static constexpr const char* IMAGE_TEMPLATE = "UI_ORVEL_PopOutImageViewer";
    static constexpr const char* VIDEO_TEMPLATE = "UI_ORVEL_PopOutVideoPlayer";
    static constexpr const char* AUDIO_TEMPLATE = "UI_ORVEL_PopOutAudioPlayer";
    static constexpr const char* HUB_PANEL = "UI_ORVEL_Hub";

    static inline std::function<bool(engine::SceneObject& window, Kind kind,
                                     const std::string& name)>
        registerWindow;

    // Whether a window opened now could be registered; without that no window is opened, since
    // nothing could ever close it. Logs why not.
    static bool Available(const char* what);
    // Registers a new window under `name`, before anything is handed over to it. A window that
    // gets no place is destroyed at once and the hand-over ends (false): the pane keeps its media.
    static bool Register(engine::SceneObject& window, Kind kind, const std::string& name);
    // The end of every hand-over: the name in the window's title, then the hub hidden.
    static void Complete(engine::SceneObject& window, const std::string& name);
    // Writes `name` into the window's "Title" text (rich text, so the name is escaped).
    static void ShowTitle(engine::SceneObject& window, const std::string& name);
};

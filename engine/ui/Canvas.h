#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace engine {}

namespace engine::ui {

enum class RenderMode { WorldSpace, ScreenSpaceOverlay };

// The root of a tree of UI elements, drawn in world space on the headset. A nested canvas with
// overrideSorting draws in its own sorting order (an opened dropdown list above its panel).
class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::WorldSpace;
    int sortingOrder = 0;
    bool overrideSorting = false;
    // The camera whose pointer rays reach this canvas's elements.
    Handle<SceneObject> worldCamera;

    Canvas();
    // A copy's ancestors are its own, so it works out whether it is a root again.
    Canvas(const Canvas& other);
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas() override;

    // The top-most canvas among this canvas and its ancestors' canvases.
    Canvas& RootCanvas();
    // No ancestor holds a canvas, enabled or not. Kept until an object moves under another
    // parent or a canvas is made or destroyed: pointer rays ask it of every canvas each frame.
    bool IsRootCanvas() const;

    // The enabled canvases on active objects of `world`, in the order they became so, so that
    // pointer rays find canvases without walking the scene.
    static const std::vector<Canvas*>& Live(const World& world);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Counts the canvases made and destroyed in any world.
    static inline std::atomic<std::uint64_t> canvasChanges{0};
    struct RootCheck {
        std::uint64_t parentChanges = 0;
        std::uint64_t canvasChanges = 0;
        bool checked = false;
        bool root = true;
    };
    mutable RootCheck rootCheck;
};

}  // namespace engine::ui

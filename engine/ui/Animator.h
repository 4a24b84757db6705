#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Event.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

// One clip of an animator: it plays when its bool parameter changes to `value`, raises its start
// event at once and its end event `durationSeconds` of game time later. A fading clip (`fadeTo`
// set) takes the opacity of its object and descendants from where it stands to `fadeTo` over the
// same time, evenly; other clips leave the opacity alone.
struct AnimatorClip {
    std::string name;
    std::string parameter;
    bool value = true;
    double durationSeconds = 0.0;
    std::optional<float> fadeTo;
};

// A stand-in for an animation state machine with bool parameters (a fade in and out). One clip
// plays at a time: a clip that starts cuts the playing one short, whose end event then never
// comes. A clip whose parameter changes while the animator is not active and enabled plays when
// it next becomes so; disabling cuts the playing clip short.
class Animator : public Component {
public:
    // Registers a clip; the scene builder sets clips up with their parameters and durations.
    void AddClip(AnimatorClip clip);
    // Listeners of a clip's start and end; a clip not (yet) added may be listened to as well.
    Event<>& ClipStarted(std::string_view clip);
    Event<>& ClipEnded(std::string_view clip);

    // Sets a parameter; a change starts the clip bound to the new value, if any.
    void SetBool(std::string_view parameter, bool value);
    // False for a parameter never set.
    bool GetBool(std::string_view parameter) const;

    // The clip playing now, or empty.
    const std::string& PlayingClip() const { return playing; }
    // How opaque the object and its descendants are drawn now, 0 to 1: 1 until a fading clip
    // plays; a fade cut short (by another clip or a disable) stays where it got to.
    float Opacity() const;

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct ClipEvents {
        Event<> started;
        Event<> ended;
    };

    ClipEvents& EventsOf(std::string_view clip);
    void Play(const AnimatorClip& clip);
    Routine<> EndAfter(std::string clip, double seconds);

    std::vector<AnimatorClip> clips;
    std::map<std::string, bool, std::less<>> parameters;
    std::map<std::string, std::unique_ptr<ClipEvents>, std::less<>> events;
    std::string playing;
    std::string pending;  // a clip asked for while not active
    RoutineId playRoutine;
    // The fade under way: from `fadeFrom` at game time `fadeStart` to `fadeTarget` after
    // `fadeSeconds`.
    float fadeFrom = 1.0f;
    float fadeTarget = 1.0f;
    double fadeStart = 0.0;
    double fadeSeconds = 0.0;
    void HoldFade();
};

}  // namespace engine::ui

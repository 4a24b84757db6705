#pragma once

#include "engine/core/Component.h"
#include "engine/gltf/AnimationState.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::gltf {

// The legacy animation component: clips added and played by name on the object and its
// descendants. Playing clips advance with game time in Update and are sampled there; a clip that
// plays Once stops at its end, on its last frame, and rewinds.
class Animation : public Component {
public:
    // Play `clip` when the component starts.
    bool playAutomatically = true;
    // The default clip, for Play() and playAutomatically.
    std::shared_ptr<AnimationClip> clip;

    // Adds `clip` under `name`, replacing a clip of that name; the state takes the clip's wrap
    // mode.
    void AddClip(std::shared_ptr<AnimationClip> clip, std::string name);
    // Removes the clip of that name (no effect when there is none).
    void RemoveClip(std::string_view name);
    // The clip added under `name`, or none.
    std::shared_ptr<AnimationClip> GetClip(std::string_view name) const;
    // The playing state of the clip added under `name`, or none.
    AnimationState* GetState(std::string_view name);
    const std::vector<std::unique_ptr<AnimationState>>& States() const { return states; }
    std::size_t ClipCount() const { return states.size(); }

    // Plays the clip of that name, stopping every other clip; a clip already playing goes on from
    // where it is. False when there is no clip of that name.
    bool Play(std::string_view name);
    // Plays the default clip.
    bool Play();
    // Stops a clip and rewinds it; the objects keep their current pose.
    void Stop(std::string_view name);
    void Stop();
    // Sets a clip's time back to its start without changing whether it plays.
    void Rewind(std::string_view name);
    void Rewind();
    // Applies every playing clip at its current time, now.
    void Sample();
    bool IsPlaying(std::string_view name) const;
    bool IsPlaying() const;

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Start() override;
    void Update() override;

private:
    const AnimationState* Find(std::string_view name) const;
    void Apply(const AnimationState& state);

    std::vector<std::unique_ptr<AnimationState>> states;
};

}  // namespace engine::gltf

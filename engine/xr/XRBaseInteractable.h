#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Event.h"
#include "engine/xr/Forward.h"
#include "engine/xr/InteractionEventArgs.h"

#include <vector>

namespace engine::xr {

// The hover and select state of an object that hands can interact with, and its four events.
// The interaction framework calls the Begin/End operations when an interactor starts or stops
// hovering or selecting; automation calls the same operations with a stand-in interactor (see
// README.md). Nothing begins while the component is not active and enabled; disabling it ends its
// selections, then its hovers, with canceled events.
class XRBaseInteractable : public Component {
public:
    ui::Event<const InteractionEventArgs&> hoverEntered;
    ui::Event<const InteractionEventArgs&> hoverExited;
    ui::Event<const InteractionEventArgs&> selectEntered;
    ui::Event<const InteractionEventArgs&> selectExited;

    // The colliders that interaction casts hit for this interactable.
    std::vector<Handle<physics::Collider>> colliders;

    // The interactable a collider belongs to: the one that lists it, else the first on its
    // object or an ancestor; none when there is none or it is not active and enabled.
    static XRBaseInteractable* Of(const physics::Collider& collider);

    bool IsHovered() const { return !interactorsHovering.empty(); }
    bool IsSelected() const { return !interactorsSelecting.empty(); }
    // In the order the interactions began; destroyed interactors read empty.
    const std::vector<Handle<XRInteractor>>& InteractorsHovering() const {
        return interactorsHovering;
    }
    const std::vector<Handle<XRInteractor>>& InteractorsSelecting() const {
        return interactorsSelecting;
    }

    // False (and no event) when the component is not active and enabled, or the interaction is
    // already under way (begin) or not under way (end).
    bool BeginHover(XRInteractor& interactor);
    // `canceled` marks an end that the interactor did not choose (it was switched off).
    bool EndHover(XRInteractor& interactor, bool canceled = false);
    bool BeginSelect(XRInteractor& interactor);
    bool EndSelect(XRInteractor& interactor, bool canceled = false);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnDisable() override;

private:
    void End(std::vector<Handle<XRInteractor>>& list, std::size_t index,
             ui::Event<const InteractionEventArgs&>& event, bool canceled);

    std::vector<Handle<XRInteractor>> interactorsHovering;
    std::vector<Handle<XRInteractor>> interactorsSelecting;
};

}  // namespace engine::xr

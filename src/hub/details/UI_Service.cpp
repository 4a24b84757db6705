/*
 * Tints a service icon and moves it among its siblings; "Background" returns to index 0 last, so
 * an icon sent to the top ends up at index 1 behind it.
 */
#include "src/hub/details/UI_Service.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"

void UI_Service::SetServiceUtilization(engine::ui::Color c, ServiceOrder order) {
    if (serviceIcon) serviceIcon->color = c;
    if (order == ServiceOrder::current) return;
    engine::SceneObject* parent = Owner().Parent();
    if (parent == nullptr) return;
    Owner().SetSiblingIndex(order == ServiceOrder::top ? 0 : parent->ChildCount() - 1);
    if (engine::SceneObject* background = parent->FindChild("Background"))
        background->SetSiblingIndex(0);
}

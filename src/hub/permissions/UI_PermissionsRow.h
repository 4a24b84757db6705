#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <string_view>
#include <vector>

// One right's row of a permissions table (its object name names the right): one cell per
// audience, shown when that audience has the right.
class UI_PermissionsRow : public engine::Component {
public:
    engine::Handle<engine::ui::Text> permissionName;
    engine::Handle<engine::ui::Image> statusPublic;
    engine::Handle<engine::ui::Image> statusMembers;
    engine::Handle<engine::ui::Image> statusPartners;
    engine::Handle<engine::ui::Image> statusUser;
    engine::Handle<engine::ui::Image> statusCustom;

    // The first row whose object name, lower-cased, contains `right` lower-cased.
    static UI_PermissionsRow* Find(const std::vector<engine::Handle<UI_PermissionsRow>>& rows,
                                   std::string_view right);
    // The cell of an audience, by its alias lower-cased: "public", "company", "partner",
    // "custom", "user" in that order; none for any other audience.
    engine::ui::Image* CellFor(std::string_view audience) const;
    // Every cell, for a reset.
    std::vector<engine::ui::Image*> Cells() const;
};

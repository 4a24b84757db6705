/*
 * Finds a right's row by object name and the cell in it that belongs to an audience, using the
 * same aliases as the labels.
 */
#include "src/hub/permissions/UI_PermissionsRow.h"

#include "src/hub/permissions/UI_PermissionsLabel.h"

#include "engine/core/AsciiText.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {}  // namespace

UI_PermissionsRow* UI_PermissionsRow::Find(
    const std::vector<engine::Handle<UI_PermissionsRow>>& rows, std::string_view right) {
    std::string name = engine::ToLowerAscii(right);
    for (const auto& row : rows) {
        if (row && engine::ToLowerAscii(row->Owner().name).find(name) != std::string::npos)
            return row.Get();
    }
    return nullptr;
}

engine::ui::Image* UI_PermissionsRow::CellFor(std::string_view audience) const {
    std::string alias = engine::ToLowerAscii(UI_PermissionsLabel::Alias(audience));
    // Parts are tested in a fixed order and the first hit wins. "Contractors" becomes "partners",
    // which contains "partner" and gives statusPartners. The result is also null when the matching
    // handle is empty.
    auto has = [&](const char* part) { return alias.find(part) != std::string::npos; };
    if (has("public")) return statusPublic.Get();
    if (has("company")) return statusMembers.Get();
    if (has("partner")) return statusPartners.Get();
    if (has("custom")) return statusCustom.Get();
    if (has("user")) return statusUser.Get();
    return nullptr;
}

std::vector<engine::ui::Image*> UI_PermissionsRow::Cells() const {
    std::vector<engine::ui::Image*> cells;
    // Goes over the handles by address, without copying them. Empty ones are left out, so a caller
    // can dereference every pointer in the result.
    for (const auto* cell :
         {&statusPublic, &statusMembers, &statusPartners, &statusUser, &statusCustom}) {
        if (*cell) cells.push_back(cell->Get());
    }
    return cells;
}

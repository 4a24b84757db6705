#pragma once

#include "engine/core/Forward.h"

#include <glm/vec2.hpp>

class UI_PermissionPopulate;

// Builds a permissions table named `name` under `parent`, for the browser's permissions table
// and the details page's right pane:
//   <name>                                   UI_PermissionPopulate
//     ProfilePicture, CreatedBy, Handle, GroupAccess
//     Labels/Label_Public, Label_Company, Label_Partners, Label_Custom, Label_User
//            (each: GroupIcon, Status, StatusText)
//     Rows/Row_View, Row_Download, Row_Edit, Row_Remix, Row_Share
//            (each: PermissionName, StatusPublic, StatusMembers, StatusPartners, StatusUser,
//            StatusCustom)
//     Details/DistributionStatementRow/Text, ClassificationRow/Text, DataRightsRow/Text,
//             LimitedDisseminationRow/Text, PointOfContactRow/Text, ControlledByRow/Text
//     ShowDetailsButton, HideDetailsButton   fold and unfold the marking block
UI_PermissionPopulate& BuildPermissionTable(engine::World& world, const char* name,
                                            engine::SceneObject* parent, glm::vec2 size);

/*
 * Builds the permission table as a tree of scene objects and stores its parts in the
 * UI_PermissionPopulate component that it returns. From top to bottom come the creator's details,
 * one label per audience, one row per right with a status cell for each audience, and a block of
 * marking rows that two buttons fold. Values start empty or as placeholders and the status cells
 * start hidden, ready to be filled in later. Positions are offsets from the parent's centre, so
 * the blocks follow the given size through its top and left edges.
 */
#include "src/hub/permissions/PermissionTablePrefab.h"

#include "src/hub/listings/HubSprites.h"
#include "src/hub/permissions/UI_PermissionPopulate.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"

namespace {

namespace ui = engine::ui;
using engine::SceneObject;
using engine::World;

// This order is both the column order on screen and the index in permissionsLabels. A change here
// needs the same change in the order of the cell calls below, or the cells end up under the wrong
// label.
constexpr const char* AUDIENCES[] = {"Label_Public", "Label_Company", "Label_Partners",
                                     "Label_Custom", "Label_User"};
// Each entry serves as the row's visible text and as part of its object name, such as "Row_View";
// the order is also that of permissionsRows.
constexpr const char* RIGHTS[] = {"View", "Download", "Edit", "Remix", "Share"};

SceneObject& Node(World& world, const char* name, SceneObject* parent, glm::vec2 size,
                  glm::vec2 position = {0.0f, 0.0f}) {
    return ui::MakeRect(world, name, parent, size, position);
}

ui::Text& Label(World& world, const char* name, SceneObject* parent, const std::string& text,
                glm::vec2 size, glm::vec2 position) {
    ui::Text& label = ui::MakeText(world, name, parent, text, size, position);
    label.fontSize = 24.0f;
    return label;
}

ui::Image& Picture(World& world, const char* name, SceneObject* parent, glm::vec2 size,
                   glm::vec2 position) {
    return ui::MakeImage(world, name, parent, size, position);
}

std::shared_ptr<ui::Sprite> Status(const char* name) {
    return HubSprites::Find(HubSprites::LoadSheet("Sprites/UI_Statuses_1"), name);
}

// A marking row: the row object with its text.
ui::Text& MarkingRow(World& world, const char* name, SceneObject* block, const char* title,
                     float y) {
    SceneObject& row = Node(world, name, block, {600.0f, 36.0f}, {0.0f, y});
    Label(world, "Title", &row, title, {200.0f, 36.0f}, {-200.0f, 0.0f});
    // Only the value text is returned, for the table to hold; the title is fixed once built.
    return Label(world, "Text", &row, "", {600.0f, 36.0f}, {0.0f, 0.0f});
}

}  // namespace

UI_PermissionPopulate& BuildPermissionTable(World& world, const char* name, SceneObject* parent,
                                            glm::vec2 size) {
    SceneObject& tableObject = Node(world, name, parent, size);
    auto& table = tableObject.AddComponent<UI_PermissionPopulate>();
    table.spriteNone = Status("UI_Level_None");
    table.spriteLimited = Status("UI_Level_Limited");
    table.spriteAll = Status("UI_Level_All");
    // Vertical offsets are taken from the top edge: for a height of 800, top is 400 and the
    // profile picture's centre lies at 360.
    float top = size.y / 2.0f;
    table.profilePicture = &Node(world, "ProfilePicture", &tableObject, {60.0f, 60.0f},
                                 {-size.x / 2.0f + 50.0f, top - 40.0f})
                                .AddComponent<ui::RawImage>();
    table.createdBy =
        &Label(world, "CreatedBy", &tableObject, "", {300.0f, 30.0f}, {-100.0f, top - 25.0f});
    table.handle =
        &Label(world, "Handle", &tableObject, "", {300.0f, 30.0f}, {-100.0f, top - 55.0f});
    table.groupAccess =
        &Label(world, "GroupAccess", &tableObject, "", {300.0f, 30.0f}, {200.0f, top - 25.0f});

    SceneObject& labels =
        Node(world, "Labels", &tableObject, {size.x, 40.0f}, {0.0f, top - 100.0f});
    // The first column's centre, 120 in from the left edge. Labels are 120 wide at a step of 125,
    // so 5 remains between them; a width of 900 puts the centres at -330, -205, -80, 45 and 170.
    float x = -size.x / 2.0f + 120.0f;
    for (const char* audience : AUDIENCES) {
        SceneObject& object = Node(world, audience, &labels, {120.0f, 40.0f}, {x, 0.0f});
        auto& label = object.AddComponent<UI_PermissionsLabel>();
        label.groupIcon = &Picture(world, "GroupIcon", &object, {24.0f, 24.0f}, {-45.0f, 0.0f});
        label.govSprite = Status("UI_Group_Gov");
        label.commSprite = Status("UI_Group_Commercial");
        label.labelStatus = &Picture(world, "Status", &object, {24.0f, 24.0f}, {-15.0f, 0.0f});
        label.labelStatusText =
            &Label(world, "StatusText", &object, "None", {70.0f, 30.0f}, {30.0f, 0.0f});
        table.permissionsLabels.push_back(&label);
        x += 125.0f;
    }

    SceneObject& rows = Node(world, "Rows", &tableObject, {size.x, 200.0f}, {0.0f, top - 230.0f});
    // Rows run from 80 down to -80 in steps of 40. At 36 high, the five of them fit the block's
    // 200 with 4 between neighbours.
    float y = 80.0f;
    for (const char* right : RIGHTS) {
        std::string rowName = std::string("Row_") + right;
        SceneObject& object = Node(world, rowName.c_str(), &rows, {size.x, 36.0f}, {0.0f, y});
        auto& row = object.AddComponent<UI_PermissionsRow>();
        row.permissionName = &Label(world, "PermissionName", &object, right, {120.0f, 36.0f},
                                    {-size.x / 2.0f + 60.0f, 0.0f});
        // Same start and step as the labels above, so that each cell stands under its label;
        // change both together.
        float cellX = -size.x / 2.0f + 120.0f;
        // Captures cellX by reference, so each call places its cell and moves on to the next
        // column. The order of the calls therefore decides which status lands in which column.
        auto cell = [&](const char* cellName) {
            ui::Image& image = Picture(world, cellName, &object, {24.0f, 24.0f}, {cellX, 0.0f});
            image.sprite = Status("UI_Level_All");
            // The cell has a sprite from the start but stays invisible until its object is
            // activated.
            image.Owner().SetActive(false);
            cellX += 125.0f;
            return engine::Handle<ui::Image>(&image);
        };
        // Columns in the labels' order: public, company, partners, custom, user.
        row.statusPublic = cell("StatusPublic");
        row.statusMembers = cell("StatusMembers");
        row.statusPartners = cell("StatusPartners");
        row.statusCustom = cell("StatusCustom");
        row.statusUser = cell("StatusUser");
        table.permissionsRows.push_back(&row);
        y -= 40.0f;
    }

    // The block's lower edge lies 580 below the top, so a table less than 580 high lets it run
    // past the bottom. Its six rows go from 100 down to -100 in steps of 40.
    SceneObject& details =
        Node(world, "Details", &tableObject, {size.x, 240.0f}, {0.0f, top - 460.0f});
    table.distributionStatement =
        &MarkingRow(world, "DistributionStatementRow", &details, "Distribution", 100.0f);
    table.classification =
        &MarkingRow(world, "ClassificationRow", &details, "Classification", 60.0f);
    table.permissions = &MarkingRow(world, "DataRightsRow", &details, "Data rights", 20.0f);
    table.ldc = &MarkingRow(world, "LimitedDisseminationRow", &details, "Dissemination", -20.0f);
    table.poc = &MarkingRow(world, "PointOfContactRow", &details, "Contact", -60.0f);
    table.controlledBy = &MarkingRow(world, "ControlledByRow", &details, "Controlled by", -100.0f);
    // The common parent of the marking rows, so folding needs to switch just this one object.
    table.Details = &details;

    auto foldButton = [&](const char* buttonName, const char* text,
                          glm::vec2 position) -> SceneObject& {
        SceneObject& object = Node(world, buttonName, &tableObject, {200.0f, 44.0f}, position);
        object.AddComponent<ui::Image>();
        object.AddComponent<ui::Button>();
        Label(world, "Text", &object, text, {190.0f, 40.0f}, {0.0f, 0.0f});
        return object;
    };
    SceneObject& show =
        foldButton("ShowDetailsButton", "Show markings", {size.x / 2.0f - 110.0f, top - 320.0f});
    SceneObject& hide =
        foldButton("HideDetailsButton", "Hide markings", {size.x / 2.0f - 110.0f, top - 320.0f});
    // The markings start unfolded, so the button that opens them starts hidden. Both buttons
    // occupy the same spot, which is why one has to be inactive while the other shows.
    show.SetActive(false);
    table.ShowDetailsButton = &show;
    table.HideDetailsButton = &hide;
    // The listeners run long after this function has returned, when any of these objects may be
    // gone, so they hold handles and test each one before use.
    engine::Handle<SceneObject> showHandle(&show), hideHandle(&hide), detailsHandle(&details);
    auto fold = [showHandle, hideHandle, detailsHandle](bool open) {
        if (detailsHandle) detailsHandle->SetActive(open);
        if (showHandle) showHandle->SetActive(!open);
        if (hideHandle) hideHandle->SetActive(open);
    };
    // fold is a local, so each listener takes its own copy; a reference would dangle once the
    // table is returned.
    show.GetComponent<ui::Button>()->onClick.AddListener([fold] { fold(true); },
                                                         ui::ListenerKind::Persistent);
    hide.GetComponent<ui::Button>()->onClick.AddListener([fold] { fold(false); },
                                                         ui::ListenerKind::Persistent);
    return table;
}

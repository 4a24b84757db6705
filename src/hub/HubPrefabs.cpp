/*
 * Builds the object trees of the hub panel and of the listing card in code and registers both as
 * prefabs. Small helpers make a rectangle, text, image, button or toggle; BuildCard and BuildHub
 * combine them and store the parts in the fields of the components that drive them. The card is
 * built as a template that is copied, so its listeners are added per copy by WireCard, while the
 * hub gets its listeners during building. Callbacks capture engine handles and test them first, so
 * a callback whose target is gone does nothing. RegisterHubPrefabs also fills the static hooks
 * that connect browser, details page and permission table.
 */
#include "src/hub/HubPrefabs.h"

#include "src/hub/details/DetailsPrefab.h"
#include "src/hub/details/UI_HubDetails_V2.h"
#include "src/hub/images/UI_ImageLoader.h"
#include "src/hub/listings/HubSprites.h"
#include "src/hub/listings/UI_CardType.h"
#include "src/hub/listings/UI_HubCard.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/listings/UI_KELBCompatibility.h"
#include "src/hub/panels/UIElement.h"
#include "src/hub/panels/UI_ORVEL_Error.h"
#include "src/hub/permissions/PermissionTablePrefab.h"
#include "src/hub/permissions/UI_PermissionPopulate.h"
#include "src/hub/permissions/UI_PermissionsAccess.h"
#include "src/hub/permissions/UI_PermissionsHoverAccess.h"
#include "src/hub/permissions/UI_PermissionsLabel.h"
#include "src/hub/versions/UI_DTDropdown.h"
#include "src/hub/versions/UI_VersionDropdown.h"
#include "src/hub/versions/UI_VersionDropdownData.h"
#include "src/hub/widgets/UI_SelectedStyleSwap.h"
#include "src/media/MediaPrefabs.h"

#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace {

using engine::SceneObject;
using engine::World;
namespace ui = engine::ui;

// Building blocks of the templates. Sizes are canvas units; the canvas scale makes them mm.
SceneObject& Node(World& world, const char* name, SceneObject* parent,
                  glm::vec2 size = {100.0f, 100.0f}, glm::vec2 position = {0.0f, 0.0f}) {
    return ui::MakeRect(world, name, parent, size, position);
}

ui::Text& Label(World& world, const char* name, SceneObject* parent, const std::string& text,
                glm::vec2 size = {300.0f, 40.0f}, glm::vec2 position = {0.0f, 0.0f}) {
    return ui::MakeText(world, name, parent, text, size, position);
}

ui::Image& Picture(World& world, const char* name, SceneObject* parent,
                   glm::vec2 size = {48.0f, 48.0f}, glm::vec2 position = {0.0f, 0.0f}) {
    return ui::MakeImage(world, name, parent, size, position);
}

ui::Button& PushButton(World& world, const char* name, SceneObject* parent, const std::string& text,
                       glm::vec2 position) {
    return ui::MakeButton(world, name, parent, text, {240.0f, 60.0f}, position);
}

// Builds a toggle with a checkmark and a text. Offsets count from the centre: the checkmark covers
// -105 to -75 and the text -65 to 105 of the 220 wide switch, so the two do not overlap.
ui::Toggle& Switch(World& world, const char* name, SceneObject* parent, ui::ToggleGroup* group,
                   const std::string& text, glm::vec2 position, bool on) {
    SceneObject& object = Node(world, name, parent, {220.0f, 50.0f}, position);
    object.AddComponent<ui::Image>();
    auto& toggle = object.AddComponent<ui::Toggle>();
    ui::Image& check = Picture(world, "Checkmark", &object, {30.0f, 30.0f}, {-90.0f, 0.0f});
    // Assigned before the starting state is set, so the toggle already has the image that stands
    // for "on".
    toggle.graphic = &check;
    Label(world, "Label", &object, text, {170.0f, 40.0f}, {20.0f, 0.0f});
    // The starting state is not a choice by the user, so it is set without raising a change event.
    toggle.SetIsOnWithoutNotify(on);
    // Without a group the switch turns on and off by itself, which the sandbox switch relies on.
    if (group != nullptr) toggle.SetGroup(group);
    return toggle;
}

// The type and sort strips show their chosen toggle in the accent colour: the strip's style swap
// runs on every change of one of its toggles (a template binding, so it survives the browser
// dropping the toggles' own listeners).
void SwapStyleOnChoice(SceneObject& strip, ui::ToggleGroup& group) {
    const ui::Color normal = ui::Color::FromBytes(170, 174, 177);
    const ui::Color chosen = ui::Color::FromBytes(0, 187, 201);
    auto& swap = strip.AddComponent<UI_SelectedStyleSwap>();
    swap.toggleGroup = &group;
    swap.usingIcon = false;
    swap.toggleNormalColor = normal;
    engine::Handle<UI_SelectedStyleSwap> swapHandle(&swap);
    // The loop reaches just the toggles that exist now, so the strip has to be filled before this
    // function is called. A toggle added later would get neither the colours nor the listener.
    for (auto* toggle : strip.GetComponentsInChildren<ui::Toggle>(engine::IncludeInactive::Yes)) {
        // The toggle that starts on starts with the chosen look.
        toggle->colors.normalColor = toggle->IsOn() ? chosen : normal;
        toggle->colors.selectedColor = chosen;
        engine::Handle<SceneObject> object(&toggle->Owner());
        toggle->onValueChanged.AddListener(
            [swapHandle, object](bool) {
                // The new value is ignored and the swap is told which toggle changed. The call
                // therefore happens for a toggle going off as well as for one going on.
                if (swapHandle && object) swapHandle->SetSelectedState(*object);
            },
            ui::ListenerKind::Persistent);
    }
}

// The status, group, lock and access icons of these templates come from this one sheet, so a new
// icon has to be added there before its name can be used here.
std::shared_ptr<ui::Sprite> Status(const char* name) {
    return HubSprites::Find(HubSprites::LoadSheet("Sprites/UI_Statuses_1"), name);
}

// Builds one audience row of the access tip: group icon on the left, status icon on the right,
// status text between them. The row gets its parts and the two group sprites here, while its text
// starts empty and has to be filled in later.
UI_PermissionsLabel& AudienceLabel(World& world, const char* name, SceneObject* parent,
                                   glm::vec2 position) {
    SceneObject& object = Node(world, name, parent, {200.0f, 40.0f}, position);
    auto& label = object.AddComponent<UI_PermissionsLabel>();
    label.groupIcon = &Picture(world, "GroupIcon", &object, {30.0f, 30.0f}, {-80.0f, 0.0f});
    label.govSprite = Status("UI_Group_Gov");
    label.commSprite = Status("UI_Group_Commercial");
    label.labelStatus = &Picture(world, "Status", &object, {30.0f, 30.0f}, {80.0f, 0.0f});
    label.labelStatusText = &Label(world, "StatusText", &object, "", {100.0f, 30.0f});
    return label;
}

// The parts that the face of the version dropdown and each row of its list share.
void VersionParts(World& world, SceneObject& holder) {
    // The names of these parts are a contract. BuildCard finds "VersionNumber" and "VersionIcon"
    // on the face by name and gives the dropdown the same two names as paths within a row, so a
    // rename has to be made in both places.
    Picture(world, "EnvironmentIcon", &holder, {30.0f, 30.0f}, {-140.0f, 0.0f});
    Picture(world, "OrgIcon", &holder, {30.0f, 30.0f}, {-105.0f, 0.0f});
    Picture(world, "VersionIcon", &holder, {30.0f, 30.0f}, {-70.0f, 0.0f});
    Picture(world, "RemixIcon", &holder, {30.0f, 30.0f}, {140.0f, 0.0f}).sprite =
        Status("UI_Remix");
    // The sprite is already set, so showing the icon later takes no more than activating this
    // object.
    holder.FindChild("RemixIcon")->SetActive(false);
    Label(world, "VersionNumber", &holder, "", {70.0f, 40.0f}, {-50.0f, 0.0f});
    Label(world, "VersionTitle", &holder, "", {160.0f, 40.0f}, {60.0f, 0.0f});
    // Has the same size and position as "VersionTitle", so the two are alternatives: whoever shows
    // this one has to hide the other, or the texts overlap. It starts hidden with the normal title
    // in view.
    SceneObject& replace = Node(world, "ReplaceTitle", &holder, {160.0f, 40.0f}, {60.0f, 0.0f});
    Label(world, "ReplaceTitleText", &replace, "", {160.0f, 40.0f});
    replace.SetActive(false);
}

// The face of the version dropdown.
SceneObject& VersionFace(World& world, SceneObject* parent) {
    SceneObject& face = Node(world, "SelectedVersion", parent, {320.0f, 50.0f});
    VersionParts(world, face);
    // The face carries its toggle on a child that spans the full 320 by 50 units, whereas a list
    // row carries the toggle on the row object itself. Code that looks for the toggle has to allow
    // for this difference.
    SceneObject& toggleObject = Node(world, "Toggle", &face, {320.0f, 50.0f});
    toggleObject.AddComponent<ui::Toggle>();
    return face;
}

// One row of the open version list: the face's parts, a toggle, a disabled overlay and the
// row's record.
SceneObject& VersionRow(World& world, SceneObject* parent) {
    SceneObject& row = Node(world, "Item", parent, {320.0f, 50.0f});
    row.AddComponent<ui::Image>();
    row.AddComponent<ui::Toggle>();
    VersionParts(world, row);
    // Covers the full row with black at 40 percent opacity. It starts hidden, and the row's record
    // keeps a reference to it so that a row can be marked as disabled.
    SceneObject& overlay = Node(world, "DisabledToggle", &row, {320.0f, 50.0f});
    overlay.AddComponent<ui::Image>().color = ui::Color{0.0f, 0.0f, 0.0f, 0.4f};
    overlay.SetActive(false);
    row.AddComponent<UI_VersionDropdownData>().disabledToggle = &overlay;
    return row;
}

// The open version list: "Viewport/Content" with the row template first.
SceneObject& VersionList(World& world, SceneObject* parent) {
    // The offset puts the list directly under the control: half of the control's height of 50 plus
    // half of the list's height of 300 is 25 + 150 = 175. Changing either height means changing
    // the offset too.
    SceneObject& list = Node(world, "Template", parent, {320.0f, 300.0f}, {0.0f, -175.0f});
    list.AddComponent<ui::Image>();
    SceneObject& viewport = Node(world, "Viewport", &list, {320.0f, 300.0f});
    SceneObject& content = Node(world, "Content", &viewport, {320.0f, 300.0f});
    VersionRow(world, &content);
    return list;
}

// The access badge's tips, made under the badge on a card's first hover that shows them.
SceneObject& AccessTip(SceneObject& badge) {
    World& world = badge.GetWorld();
    // The tip floats just above the badge: it is 260 high and centred at 160, so its lower edge
    // lies at 30, ten units above the upper edge of the 40 high badge.
    SceneObject& tipAccess =
        Node(world, "HoverTipAccess", &badge, {260.0f, 260.0f}, {0.0f, 160.0f});
    // Hidden before the component is added and returned hidden, so its fields are filled by the
    // time the caller first shows it.
    tipAccess.SetActive(false);
    auto& tip = tipAccess.AddComponent<UI_PermissionsHoverAccess>();
    tip.profilePicture = &Node(world, "ProfilePicture", &tipAccess, {60.0f, 60.0f}, {0.0f, 90.0f})
                              .AddComponent<ui::RawImage>();
    tip.spriteNone = Status("UI_Level_None");
    tip.spriteLimited = Status("UI_Level_Limited");
    tip.spriteAll = Status("UI_Level_All");
    tip.spriteGov = Status("UI_Group_Gov");
    // The order of the names sets both the index of a label in permissionsLabels and its place in
    // the tip. Code that addresses the labels by index depends on it, so a new audience should not
    // be put in the middle without checking that code.
    const char* audiences[] = {"Label_Public", "Label_Company", "Label_Partners", "Label_Custom",
                               "Label_User"};
    float y = 40.0f;
    for (const char* audience : audiences) {
        // The rows are 40 high and go down by 40 each time, so they are centred at 40, 0, -40, -80
        // and -120 and touch without overlapping.
        tip.permissionsLabels.push_back(&AudienceLabel(world, audience, &tipAccess, {0.0f, y}));
        y -= 40.0f;
    }
    return tipAccess;
}

// The counterpart of AccessTip for a listing the user may not open. Its text is fixed, so it needs
// no component to fill it, and it is returned hidden as well.
SceneObject& NoAccessTip(SceneObject& badge) {
    World& world = badge.GetWorld();
    SceneObject& tipNoAccess =
        Node(world, "HoverTipNoAccess", &badge, {260.0f, 80.0f}, {0.0f, 80.0f});
    tipNoAccess.SetActive(false);
    Label(world, "Text", &tipNoAccess, "You do not have access to this listing.", {250.0f, 70.0f});
    return tipNoAccess;
}

// Builds the template card. Work that must happen for each copy, above all adding listeners,
// belongs in WireCard, and what is set here is the starting state of the copies. The part
// references go into UI_HubCard, through which WireCard later finds the badges and the version
// dropdown.
SceneObject& BuildCard(World& world, SceneObject* parent) {
    SceneObject& card = Node(world, "UI_HubCard", parent,
                             {UI_HubListings_V2::CARD_WIDTH, UI_HubListings_V2::CARD_HEIGHT});
    // The grid's anchors and pivot from the start: placing the card then moves it without laying
    // its parts out again.
    auto* cardRect = ui::RectTransform::Of(card);
    cardRect->SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    cardRect->SetPivot({0.0f, 1.0f});
    // Inactive while it is being put together, so the card first becomes active with the fields of
    // its components already filled.
    card.SetActive(false);
    card.AddComponent<ui::Image>();
    auto& button = card.AddComponent<ui::Button>();
    auto& holder = card.AddComponent<UI_HubCard>();
    holder.clickEvent = &button;

    // Makes a box with two ways to show a picture: a square Image for a sprite and a RawImage over
    // the full 340 by 200 box for a texture. The child names are the same in both boxes, so the
    // same lookup works on either.
    auto iconHolder = [&](const char* name) -> SceneObject& {
        SceneObject& box = Node(world, name, &card, {340.0f, 200.0f}, {0.0f, 90.0f});
        Picture(world, "Image", &box, {200.0f, 200.0f});
        Node(world, "RawImage", &box, {340.0f, 200.0f}).AddComponent<ui::RawImage>();
        return box;
    };
    // The preview and the app icon take the same place on the card. They are alternatives, and
    // showing both would put one over the other.
    holder.previewImage = &iconHolder("PreviewImage");
    holder.appIcon = &iconHolder("AppIcon");

    holder.cardTitle = &Label(world, "CardTitle", &card, "", {340.0f, 40.0f}, {0.0f, -30.0f});
    SceneObject& company = Node(world, "Company", &card, {340.0f, 40.0f}, {0.0f, -70.0f});
    holder.companyIcon = &Node(world, "CompanyIcon", &company, {32.0f, 32.0f}, {-150.0f, 0.0f})
                              .AddComponent<ui::RawImage>();
    holder.companyName = &Label(world, "CompanyName", &company, "", {290.0f, 40.0f}, {20.0f, 0.0f});

    SceneObject& typeObject = Node(world, "CardType", &card, {140.0f, 36.0f}, {-100.0f, 180.0f});
    auto& cardType = typeObject.AddComponent<UI_CardType>();
    cardType.card = &card;
    cardType.typeLabel = &Label(world, "TypeLabel", &typeObject, "Listing", {140.0f, 36.0f});
    holder.cardType = &cardType;

    SceneObject& chip = Node(world, "Classification", &card, {90.0f, 36.0f}, {120.0f, 180.0f});
    ui::Image& chipBackground = Picture(world, "ClassificationBackground", &chip, {90.0f, 36.0f});
    holder.classificationBackground = &chipBackground;
    // The text hangs below the background rather than beside it, so recolouring or moving the
    // background keeps the text with it.
    holder.classificationText =
        &Label(world, "ClassificationText", &chipBackground.Owner(), "", {90.0f, 36.0f});
    // Hiding the chip hides background and text together, as both are below it. It starts hidden
    // so that an unfilled card shows no empty marking.
    chip.SetActive(false);

    SceneObject& badgeObject =
        Node(world, "PermissionsAccess", &card, {40.0f, 40.0f}, {150.0f, -120.0f});
    ui::Image& badgeIcon = badgeObject.AddComponent<ui::Image>();
    // WireCard looks for this trigger on the same object as the badge component. Without it the
    // hover listeners are skipped and the tips do not appear.
    badgeObject.AddComponent<ui::EventTrigger>();
    auto& badge = badgeObject.AddComponent<UI_PermissionsAccess>();
    badge.icon = &badgeIcon;
    badge.keySprite = Status("UI_Access_Key");
    badge.lockSprite = Status("UI_Access_Lock");
    // Functions are stored instead of finished tips, which keeps the access tip with its picture
    // and five audience rows out of the template and so out of the copies made from it.
    badge.makeTipAccess = AccessTip;
    badge.makeTipNoAccess = NoAccessTip;
    holder.permissionsAccess = &badge;

    SceneObject& kelbObject =
        Node(world, "KELBCompatibility", &card, {40.0f, 40.0f}, {100.0f, -120.0f});
    auto& kelb = kelbObject.AddComponent<UI_KELBCompatibility>();
    kelb.icon = &Picture(world, "Icon", &kelbObject, {40.0f, 40.0f});
    kelb.compatibleSprite = Status("UI_KELB_Compatible");
    kelb.incompatibleSprite = Status("UI_KELB_Incompatible");
    // Unlike the tips of the access badge, this one is small and part of the template, so a copy
    // has it from the start and just needs to show or hide it.
    SceneObject& kelbTip = Node(world, "HoverTip", &kelbObject, {220.0f, 50.0f}, {0.0f, 60.0f});
    kelb.compatibilityText = &Label(world, "CompatibilityText", &kelbTip, "", {210.0f, 40.0f});
    kelbTip.SetActive(false);
    kelb.hoverTip = &kelbTip;
    kelbObject.AddComponent<ui::EventTrigger>();
    holder.kelbCompatibility = &kelb;

    SceneObject& dropdownObject =
        Node(world, "VersionDropdown", &card, {320.0f, 50.0f}, {0.0f, -170.0f});
    dropdownObject.AddComponent<ui::Image>();
    auto& control = dropdownObject.AddComponent<UI_DTDropdown>();
    SceneObject& face = VersionFace(world, &dropdownObject);
    // The face has to exist before these lookups, and their results are used without a null check.
    // The names must therefore stay the ones that VersionParts gives.
    control.captionText = face.FindChild("VersionNumber")->GetComponent<ui::Text>();
    control.captionImage = face.FindChild("VersionIcon")->GetComponent<ui::Image>();
    // The dropdown gets functions for its list and its rows, so the template carries no list.
    // VersionList calls VersionRow itself, so a row has the same structure whether it comes with
    // the list or from the item function.
    control.listFactory = VersionList;
    control.itemFactory = VersionRow;
    // Paths relative to a row, matching the caption parts of the face set above: a row and the
    // closed dropdown show number and icon from parts with the same names.
    control.itemTextPath = "VersionNumber";
    control.itemImagePath = "VersionIcon";
    auto& versions = dropdownObject.AddComponent<UI_VersionDropdown>();
    versions.selectedVersion = &face;
    versions.dropdown = &control;
    versions.archivedSprite = Status("UI_State_Archived");
    versions.archivedMyOrgSprite = Status("UI_State_ArchivedMyOrg");
    versions.lockedSprite = Status("UI_State_Locked");
    versions.moderationSprite = Status("UI_State_Moderation");
    versions.productionMyOrgSprite = Status("UI_State_ProductionMyOrg");
    versions.sanboxMyOrgSprite = Status("UI_State_SandboxMyOrg");
    versions.suspendedSprite = Status("UI_State_Suspended");
    // WireCard follows this field and then the dropdown field to reach the control whose change
    // event it listens to. If either is empty, choosing a version does not refill the card.
    holder.versionDropdown = &versions;

    SceneObject& banner = Node(world, "SandboxBanner", &card, {340.0f, 36.0f}, {0.0f, 140.0f});
    banner.AddComponent<ui::Image>();
    Label(world, "Text", &banner, "Sandbox", {340.0f, 36.0f});
    banner.SetActive(false);
    holder.sandboxBanner = &banner;

    card.SetActive(true);
    // Laid out once here, so that its copies wake laid out: a copy's rectangles are the
    // template's wherever it is placed, as the card's anchors are a point.
    cardRect->ApplyLayout();
    return card;
}

// The card's own listeners, given to each copy of the template: hovering the badges shows their
// tips, and choosing a row of the open version list refills the card with that version.
void WireCard(SceneObject& card) {
    auto* holder = card.GetComponent<UI_HubCard>();
    if (holder == nullptr) return;
    // Works for both badge types, which need showTip and hideTip and an event trigger on the same
    // object. A missing badge or trigger is skipped, so a card without one of them still gets its
    // other listeners.
    auto hoverShowsTip = [](auto* badge) {
        if (badge == nullptr) return;
        auto* trigger = badge->Owner().template GetComponent<ui::EventTrigger>();
        if (trigger == nullptr) return;
        // The badge arrives as a pointer and the handle needs the type it points to: for the
        // access badge this gives a handle to UI_PermissionsAccess, for the other one a handle to
        // UI_KELBCompatibility.
        engine::Handle<std::remove_pointer_t<decltype(badge)>> handle(badge);
        trigger->AddListener(
            ui::EventTriggerType::PointerEnter,
            [handle] {
                if (handle) handle->showTip();
            },
            ui::ListenerKind::Persistent);
        trigger->AddListener(
            ui::EventTriggerType::PointerExit,
            [handle] {
                if (handle) handle->hideTip();
            },
            ui::ListenerKind::Persistent);
    };
    hoverShowsTip(holder->permissionsAccess.Get());
    hoverShowsTip(holder->kelbCompatibility.Get());
    if (UI_VersionDropdown* versions = holder->versionDropdown.Get()) {
        if (UI_DTDropdown* control = versions->dropdown.Get()) {
            engine::Handle<UI_VersionDropdown> versionsHandle(versions);
            // The index that the dropdown reports is dropped. SetSelectedVersion takes no argument
            // and has to find the choice through the references it holds.
            control->onValueChanged.AddListener(
                [versionsHandle](int) {
                    if (versionsHandle) versionsHandle->SetSelectedVersion();
                },
                ui::ListenerKind::Persistent);
        }
    }
}

// Builds the whole panel from the top down and returns it active. It is registered without
// copying, so its listeners can capture handles to the very parts made here. The order matters
// where a step reads earlier ones: the strips are styled after they are filled, and the panel is
// activated at the end.
SceneObject& BuildHub(World& world, SceneObject* parent) {
    // The hub brings the image loader its cards need when the scene has none.
    if (!UI_ImageLoader::Instance) {
        // Made without a parent, so the loader is not part of the panel and does not depend on
        // whether the panel is shown.
        world.CreateObject("UI_ImageLoader").AddComponent<UI_ImageLoader>();
    }
    SceneObject& panel = world.CreateObject("UI_ORVEL_Hub", parent);
    panel.SetActive(false);
    auto& body = panel.AddComponent<PanelRigidbody>();
    auto& element = panel.AddComponent<UIElement>();
    element.UIRigidbody = &body;

    SceneObject& canvasObject = Node(world, "Canvas_Hub", &panel, {1600.0f, 1000.0f});
    // At this scale the 1600 by 1000 units of the canvas become 1.6 by 1 metres in the world.
    // Sizes below the canvas stay in units.
    canvasObject.transform.localScale = glm::vec3(0.001f);
    canvasObject.AddComponent<ui::Canvas>();
    canvasObject.AddComponent<ui::Image>();

    SceneObject& banner =
        Node(world, "ClassificationBanner", &canvasObject, {1600.0f, 30.0f}, {0.0f, 485.0f});
    // The lookup does not add a missing entry, so the colour table has to contain the key "cui".
    banner.AddComponent<ui::Image>().color = UI_HubListings_V2::classificationColors.at("cui");
    Label(world, "Text", &banner, "CUI", {1600.0f, 30.0f});

    SceneObject& lockObject =
        Node(world, "LockButton", &canvasObject, {40.0f, 40.0f}, {770.0f, 470.0f});
    element.lockIcon = &lockObject.AddComponent<ui::Image>();
    element.lockedSprite = Status("UI_Panel_Locked");
    element.unlockedSprite = Status("UI_Panel_Unlocked");
    // Has to follow the three assignments above, since it puts the sprite for the current lock
    // state on the icon.
    element.SetLockSprite();
    engine::Handle<UIElement> elementHandle(&element);
    lockObject.AddComponent<ui::Button>().onClick.AddListener(
        [elementHandle] {
            if (elementHandle) elementHandle->ToggleUIConstraints();
        },
        ui::ListenerKind::Persistent);

    // The panel's own close button hides it as the registry's CloseUI does; the Vistrium menu's
    // hub button shows it again.
    SceneObject& closeObject =
        Node(world, "CloseButton", &canvasObject, {40.0f, 40.0f}, {720.0f, 470.0f});
    closeObject.AddComponent<ui::Image>();
    Label(world, "Text", &closeObject, "X", {40.0f, 40.0f});
    engine::Handle<SceneObject> panelHandle(&panel);
    closeObject.AddComponent<ui::Button>().onClick.AddListener(
        [elementHandle, panelHandle] {
            // CloseUI gets a plain pointer to the panel, so the panel's handle is tested together
            // with the element's before the call.
            if (elementHandle && panelHandle) elementHandle->CloseUI(panelHandle.Get());
        },
        ui::ListenerKind::Persistent);

    SceneObject& browserObject =
        Node(world, "Browser", &canvasObject, {1600.0f, 940.0f}, {0.0f, -30.0f});
    auto& browser = browserObject.AddComponent<UI_HubListings_V2>();

    SceneObject& types =
        Node(world, "ListingType", &browserObject, {1560.0f, 60.0f}, {0.0f, 430.0f});
    auto& filterGroup = types.AddComponent<ui::ToggleGroup>();
    // Pairs of object name and shown text. Keeping them apart lets a text change without touching
    // the name: "Filter_threeDModel" is shown as "Models".
    const char* filters[][2] = {
        {"Filter_All", "All"},     {"Filter_image", "Images"}, {"Filter_threeDModel", "Models"},
        {"Filter_audio", "Audio"}, {"Filter_video", "Video"},  {"Filter_app", "Apps"}};
    float x = -650.0f;
    for (const auto& filter : filters) {
        // The comparison is true in the first pass alone, so "All" starts on. The switches stand
        // at -650, -410, -170, 70, 310 and 550, with 20 units between neighbours that are 220
        // wide.
        Switch(world, filter[0], &types, &filterGroup, filter[1], {x, 0.0f}, x == -650.0f);
        x += 240.0f;
    }
    browser.filterGroup = &filterGroup;
    SwapStyleOnChoice(types, filterGroup);

    // The strip is 60 high and 60 below the type strip, so the two meet at 400 without a gap. Its
    // three switches line up with the first three of the type strip.
    SceneObject& sorts = Node(world, "Filters", &browserObject, {1560.0f, 60.0f}, {0.0f, 370.0f});
    auto& sortGroup = sorts.AddComponent<ui::ToggleGroup>();
    Switch(world, "SortNewest", &sorts, &sortGroup, "Newest", {-650.0f, 0.0f}, true);
    Switch(world, "SortAlphabeticalA-Z", &sorts, &sortGroup, "A-Z", {-410.0f, 0.0f}, false);
    Switch(world, "SortAlphabeticalZ-A", &sorts, &sortGroup, "Z-A", {-170.0f, 0.0f}, false);
    browser.sortGroup = &sortGroup;
    SwapStyleOnChoice(sorts, sortGroup);
    // Outside the sort group's object: every toggle below that object sorts.
    SceneObject& sandboxArea =
        Node(world, "Sandbox", &browserObject, {240.0f, 60.0f}, {650.0f, 370.0f});
    ui::Toggle& sandbox =
        Switch(world, "SandboxSwitch", &sandboxArea, nullptr, "Sandbox", {0.0f, 0.0f}, false);
    SceneObject& sandboxOn = Node(world, "SandboxToggleOn", &sandbox.Owner(), {20.0f, 20.0f});
    // Matches the switch, which starts off. The listener below runs on changes and not for the
    // starting state, so the two have to agree from the beginning.
    sandboxOn.SetActive(false);
    engine::Handle<SceneObject> sandboxHandle(&sandboxOn);
    sandbox.onValueChanged.AddListener(
        [sandboxHandle](bool on) {
            if (sandboxHandle) sandboxHandle->SetActive(on);
        },
        ui::ListenerKind::Persistent);
    // The browser is given the marker and not the toggle: the marker's active state follows the
    // switch, so it tells whether sandbox is on.
    browser.SandboxToggleOn = &sandboxOn;

    SceneObject& scrollObject =
        Node(world, "HubScroll", &browserObject, {1560.0f, 740.0f}, {0.0f, -90.0f});
    auto& scroll = scrollObject.AddComponent<ui::ScrollRect>();
    scroll.horizontal = false;
    // Leaves room for the scrollbar: within the 1560 wide area the viewport covers -780 to 740 and
    // the bar 760 to 780.
    SceneObject& viewport =
        Node(world, "Viewport", &scrollObject, {1520.0f, 740.0f}, {-20.0f, 0.0f});
    viewport.AddComponent<ui::Image>();
    SceneObject& content = Node(world, "Content", &viewport, {1520.0f, 0.0f});
    auto* contentRect = content.GetComponent<ui::RectTransform>();
    // Stretches the content across the viewport and ties it to the upper edge. With the pivot at
    // the top as well, a greater height extends it downwards and the first row stays in place.
    contentRect->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    contentRect->SetPivot({0.5f, 1.0f});
    // With stretched anchors the width is that of the parent plus this delta, so zero gives 1520.
    // Keeping the 1520 passed to Node would make it 3040. The height starts at zero and has to be
    // set once cards are placed.
    contentRect->SetSizeDelta({0.0f, 0.0f});
    contentRect->SetAnchoredPosition({0.0f, 0.0f});
    scroll.viewport = viewport.GetComponent<ui::RectTransform>();
    scroll.content = contentRect;
    SceneObject& barObject =
        Node(world, "Scrollbar Vertical", &scrollObject, {20.0f, 740.0f}, {770.0f, 0.0f});
    barObject.AddComponent<ui::Image>();
    auto& bar = barObject.AddComponent<ui::Scrollbar>();
    bar.direction = ui::ScrollbarDirection::BottomToTop;
    SceneObject& handle = Node(world, "Handle", &barObject, {20.0f, 100.0f});
    handle.AddComponent<ui::Image>();
    bar.handleRect = handle.GetComponent<ui::RectTransform>();
    scroll.SetVerticalScrollbar(&bar);
    browser.hubScroll = &scroll;
    browser.cardContentWindow = &content;

    // Has the size and position of the scroll area, so it covers the cards and leaves the strips
    // above free. It stays active here, so the panel opens with the loading text until the overlay
    // is hidden.
    SceneObject& overlay =
        Node(world, "LoadingOverlay", &browserObject, {1560.0f, 740.0f}, {0.0f, -90.0f});
    overlay.AddComponent<ui::Image>();
    Label(world, "Text", &overlay, "Loading...", {400.0f, 60.0f});
    browser.LoadingOverlay = &overlay;

    BuildDetailsPage(world, canvasObject, browser);
    // This container stays active, and its two children are what is switched. Opening the table
    // therefore means activating both the background and the table, not the container.
    SceneObject& permissions = Node(world, "PermissionsTable", &canvasObject, {1200.0f, 800.0f});
    Node(world, "Background", &permissions, {1200.0f, 800.0f}).AddComponent<ui::Image>();
    UI_PermissionPopulate& table =
        BuildPermissionTable(world, "Table", &permissions, {1160.0f, 760.0f});
    engine::Handle<SceneObject> permissionsHandle(&permissions);
    PushButton(world, "CloseButton", &table.Owner(), "Close", {420.0f, -330.0f})
        .onClick.AddListener(
            [permissionsHandle] {
                if (!permissionsHandle) return;
                // Turns off the children and leaves the container on. The button is inside the
                // table and disappears with it.
                for (SceneObject* child : permissionsHandle->Children()) child->SetActive(false);
            },
            ui::ListenerKind::Persistent);
    permissions.FindChild("Background")->SetActive(false);
    permissions.FindChild("Table")->SetActive(false);
    browser.PermissionsTable = &permissions;
    SceneObject& audio = Node(world, "DisplayAudio", &canvasObject, {780.0f, 200.0f});
    audio.SetActive(false);
    browser.DisplayAudio = &audio;
    browser.classificationBanner = &banner;

    SceneObject& errorObject = Node(world, "Error", &canvasObject, {1600.0f, 1000.0f});
    auto& error = errorObject.AddComponent<UI_ORVEL_Error>();
    // Makes one dark sheet at 60 percent opacity, hidden at first. The sheets are separate so that
    // an error can cover a part of the hub or the whole of it.
    auto blocker = [&](const char* name, glm::vec2 size, glm::vec2 position) {
        SceneObject& object = Node(world, name, &errorObject, size, position);
        object.AddComponent<ui::Image>().color = ui::Color{0.0f, 0.0f, 0.0f, 0.6f};
        object.SetActive(false);
        return engine::Handle<SceneObject>(&object);
    };
    // The positions are relative to the canvas, while the strips sit in the browser, which is
    // moved down by 30. The type strip at 430 is thus covered at 400, and the sort strip at 370 is
    // covered at 340. Moving a strip means moving its sheet.
    error.BG_ListingType = blocker("BG_ListingType", {1560.0f, 60.0f}, {0.0f, 400.0f});
    error.BG_Filters = blocker("BG_Filters", {1560.0f, 60.0f}, {0.0f, 340.0f});
    // The two sheets cover -790 to -10 and 10 to 790, the left and right halves with a gap of 20
    // between them.
    error.BG_Details1 = blocker("BG_Details1", {780.0f, 900.0f}, {-400.0f, 0.0f});
    error.BG_Details2 = blocker("BG_Details2", {780.0f, 900.0f}, {400.0f, 0.0f});
    error.Background = blocker("Background", {1600.0f, 1000.0f}, {0.0f, 0.0f});
    SceneObject& screen = Node(world, "ErrorScreen", &errorObject, {800.0f, 400.0f});
    screen.AddComponent<ui::Image>();
    error.ErrorMessage =
        &Label(world, "ErrorMessage", &screen, "", {760.0f, 200.0f}, {0.0f, 60.0f});
    engine::Handle<UI_ORVEL_Error> errorHandle(&error);
    ui::Button& close = PushButton(world, "Button_Close", &screen, "Close", {-140.0f, -120.0f});
    close.onClick.AddListener(
        [errorHandle] {
            if (errorHandle) errorHandle->HideError();
        },
        ui::ListenerKind::Persistent);
    ui::Button& relaunch =
        PushButton(world, "Button_Relaunch", &screen, "Relaunch", {140.0f, -120.0f});
    relaunch.onClick.AddListener(
        [errorHandle] {
            if (errorHandle) errorHandle->Relaunch();
        },
        ui::ListenerKind::Persistent);
    // The overlay keeps the button objects and not the Button components, so it can show or hide
    // each button with its text.
    error.Button_Close = &close.Owner();
    error.Button_Relaunch = &relaunch.Owner();
    error.ErrorScreen = &screen;
    // Only the screen and the sheets are hidden. The object that holds the error component stays
    // active.
    screen.SetActive(false);
    browser.ORVEL_Error = &error;

    // Has to stay after the assignments above, so that browser, panel element and error overlay
    // become active with their references complete.
    panel.SetActive(true);
    return panel;
}

}  // namespace

// Calling this again assigns the same hooks and registers the same names with the same functions.
void RegisterHubPrefabs() {
    RegisterMediaPrefabs();
    RegisterVersionTreePrefabs();
    // The seams the browser and the permission views leave for the details page and the table.
    UI_HubListings_V2::openDetails = [](UI_HubListings_V2::Listing listing) {
        // The hook receives the listing by value, so it can be moved on without another copy.
        UI_HubDetails_V2::GetHubDetails(std::move(listing), true);
    };
    // Looks for the table component at or below the object it is given. If there is none, the call
    // does nothing.
    UI_PermissionsAccess::populateTable = [](SceneObject& table, const TQHubData::TQPermission& p) {
        if (auto* populate = table.GetComponentInChildren<UI_PermissionPopulate>())
            populate->PopulateTable(p, "");
    };
    // The access tip takes its picture from the same function that the permission table class
    // provides, so both use one source.
    UI_PermissionsHoverAccess::profilePictureSource = UI_PermissionPopulate::UserPicture;
    engine::Prefabs::Register("Prefabs/UI_ORVEL_Hub", BuildHub);
    // A page makes a card per listing: each is a copy of one card built once.
    engine::Prefabs::RegisterCopied("Prefabs/UI_HubCard", BuildCard, WireCard);
}

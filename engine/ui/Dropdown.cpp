/*
 * Runs the dropdown's value, its face and its pop-up list. Show builds the list, one row per
 * option and a full-size blocker behind it; a row's toggle leads to ChooseRow, which sets the
 * value and hides the list, while the blocker only hides it. Closing happens in two steps: PutAway
 * deactivates the objects at once, then Hide moves their handles to `discarded` for a routine to
 * destroy in the next frame. That routine ends when the dropdown is disabled, so leftovers wait
 * for a later Show or Hide.
 */
#include "engine/ui/Dropdown.h"

#include "engine/core/CloneMap.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace engine::ui {
namespace {

// The list draws above every panel; the blocker just under it.
constexpr int LIST_SORTING_ORDER = 30000;

// The child names must match the defaults of itemTextPath and itemImagePath, or Show finds no
// place for the option's text and image.
SceneObject& PlainRow(World& world, SceneObject* parent) {
    SceneObject& row = RectTransform::CreateObject(world, "Item", parent);
    row.AddComponent<Toggle>();
    SceneObject& label = RectTransform::CreateObject(world, "Item Label", &row);
    label.AddComponent<Text>();
    SceneObject& image = RectTransform::CreateObject(world, "Item Image", &row);
    image.AddComponent<Image>();
    return row;
}

// Builds the "Viewport/Content" path that Show looks up, with one row as the template that Show
// hides.
SceneObject& PlainList(World& world, SceneObject* parent) {
    SceneObject& list = RectTransform::CreateObject(world, "Template", parent);
    SceneObject& viewport = RectTransform::CreateObject(world, "Viewport", &list);
    SceneObject& content = RectTransform::CreateObject(world, "Content", &viewport);
    PlainRow(world, &content);
    return list;
}

}  // namespace

// Passes the caption handles through the clone map, so that a copied dropdown can refer to its own
// copied face instead of the original's.
void Dropdown::RepointReferences(const CloneMap& map) {
    Selectable::RepointReferences(map);
    map.Repoint(captionText);
    map.Repoint(captionImage);
}

// The value is left as it is, even if the new list is shorter; RefreshShownValue then shows an
// empty face. No change is reported.
void Dropdown::SetOptions(std::vector<OptionData> newOptions) {
    options = std::move(newOptions);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value = 0;
    RefreshShownValue();
}

// With three options and value 0, index 7 becomes 2 and index -4 becomes 0. The empty check must
// come first, since std::clamp needs an upper bound no lower than 0. The face is refreshed before
// listeners run, so they see it up to date.
void Dropdown::Set(int index, Notify notify) {
    if (options.empty() || index == value) return;
    value = std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
    if (notify == Notify::Yes) onValueChanged.Invoke(value);
}

void Dropdown::SetValue(int index) {
    Set(index, Notify::Yes);
}

void Dropdown::SetValueWithoutNotify(int index) {
    Set(index, Notify::No);
}

void Dropdown::RefreshShownValue() {
    const OptionData* shown =
        value >= 0 && value < static_cast<int>(options.size()) ? &options[value] : nullptr;
    if (ui::Text* caption = captionText.Get()) caption->text = shown ? shown->text : "";
    if (Image* image = captionImage.Get()) {
        image->sprite = shown ? shown->image : nullptr;
        image->SetEnabled(image->sprite != nullptr);
    }
}

// Whatever the factory returns gets the name, RectTransform and sorting canvas the list needs, and
// is switched on in case it was built inactive.
SceneObject& Dropdown::MakeList() {
    World& world = GetWorld();
    SceneObject& made = listFactory ? listFactory(world, &Owner()) : PlainList(world, &Owner());
    made.name = "Dropdown List";
    if (!made.GetComponent<RectTransform>()) made.AddComponent<RectTransform>();
    Canvas* canvas = made.GetComponent<Canvas>();
    if (!canvas) canvas = &made.AddComponent<Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = LIST_SORTING_ORDER;
    made.SetActive(true);
    return made;
}

SceneObject& Dropdown::MakeRow(SceneObject& content) {
    World& world = GetWorld();
    return itemFactory ? itemFactory(world, &content) : PlainRow(world, &content);
}

void Dropdown::MakeBlocker() {
    Canvas* own = nullptr;
    // Starts at the dropdown's own object and takes the nearest canvas, whose root becomes the
    // blocker's parent. Without a canvas the blocker goes beside the dropdown.
    for (SceneObject* object = &Owner(); object && !own; object = object->Parent()) {
        own = object->GetComponent<Canvas>();
    }
    SceneObject* parent = own ? &own->RootCanvas().Owner() : Owner().Parent();
    SceneObject& made = RectTransform::CreateObject(GetWorld(), "Blocker", parent);
    made.layer = Owner().layer;
    made.GetComponent<RectTransform>()->StretchToParent();
    Canvas& canvas = made.AddComponent<Canvas>();
    canvas.overrideSorting = true;
    // 29999 against the list's 30000: above ordinary panels, yet below the rows.
    canvas.sortingOrder = LIST_SORTING_ORDER - 1;
    made.AddComponent<Image>().color = Color::Clear();
    // A handle rather than `this`, because the dropdown may be gone by the time the blocker is
    // clicked.
    Handle<Dropdown> self(this);
    made.AddComponent<Button>().onClick.AddListener([self] {
        if (self) self->Hide();
    });
    blocker = &made;
}

// IsExpanded looks at the list's active flag, so a list that PutAway switched off counts as closed
// and a fresh one is built here.
void Dropdown::Show() {
    if (IsExpanded() || !IsActiveAndEnabled() || !IsInteractable()) return;
    Hide();  // a list put away when the dropdown was disabled goes with the next frame
    SceneObject& made = MakeList();
    list = &made;
    SceneObject* content = made.FindChild("Viewport/Content");
    if (!content) {
        log::Error("The dropdown list of " + Owner().Path() + " has no Viewport/Content");
        return;
    }
    // The first child is the row template; it stays, hidden, as the first row of the list.
    if (content->ChildCount() > 0) content->Child(0).SetActive(false);
    Handle<Dropdown> self(this);
    for (std::size_t index = 0; index < options.size(); ++index) {
        const OptionData& option = options[index];
        SceneObject& row = MakeRow(*content);
        row.name = "Item " + std::to_string(index) + ": " + option.text;
        row.SetActive(true);
        if (SceneObject* label = row.FindChild(itemTextPath)) {
            if (auto* text = label->GetComponent<ui::Text>()) text->text = option.text;
        }
        if (SceneObject* picture = row.FindChild(itemImagePath)) {
            if (auto* image = picture->GetComponent<Image>()) {
                image->sprite = option.image;
                image->SetEnabled(option.image != nullptr);
            }
        }
        if (auto* toggle = row.GetComponent<Toggle>()) {
            // Set silently and before the listener is added, so marking the current row doesn't
            // choose it and close the list.
            toggle->SetIsOnWithoutNotify(static_cast<int>(index) == value);
            int chosen = static_cast<int>(index);
            Handle<Toggle> rowToggle(toggle);
            toggle->onValueChanged.AddListener([self, rowToggle, chosen](bool) {
                // A row stays on once chosen; the choice closes the list.
                if (rowToggle && !rowToggle->IsOn()) rowToggle->SetIsOnWithoutNotify(true);
                if (self) self->ChooseRow(chosen);
            });
        }
    }
    MakeBlocker();
}

// Listeners of onValueChanged run while the list is still open. Choosing the current option
// reports nothing, as Set returns early, and just closes the list.
void Dropdown::ChooseRow(int index) {
    SetValue(index);
    Hide();
}

void Dropdown::Hide() {
    PutAway();
    for (Handle<SceneObject>* open : {&list, &blocker}) {
        // The handles move to `discarded`, so `list` and `blocker` are free for the next Show
        // while the old objects await destruction.
        if (*open) discarded.push_back(*open);
        open->Reset();
    }
    // A routine already waiting will take the new entries too, so one is enough. While the
    // dropdown is inactive the entries simply stay queued.
    if (discarded.empty() || discardRoutine || !IsActiveAndEnabled()) return;
    // Hide often runs inside a handler of the list itself (a row's toggle, the blocker's button);
    // the objects go a frame later, never under the handler's feet.
    discardRoutine = StartRoutine(DestroyDiscarded());
}

Routine<> Dropdown::DestroyDiscarded() {
    co_await NextFrame{};
    // Cleared before destroying, so a Hide called meanwhile can start a new routine. The exchange
    // empties the member first, so entries added during the loop don't disturb the iteration.
    discardRoutine = {};
    for (const Handle<SceneObject>& object : std::exchange(discarded, {})) {
        if (object) GetWorld().Destroy(*object);
    }
}

void Dropdown::OnPointerClick(const EventData& data) {
    if (data.button != PointerButton::Left) return;
    Show();
}

void Dropdown::OnSubmit(const EventData&) {
    Show();
}

void Dropdown::OnCancel(const EventData&) {
    Hide();
}

// Destroying objects while the hierarchy is being switched off could skip a sibling's switch;
// the list and the blocker are only put away here and destroyed by the next Show or Hide.
void Dropdown::PutAway() {
    if (SceneObject* open = list.Get()) open->SetActive(false);
    if (SceneObject* shade = blocker.Get()) shade->SetActive(false);
}

// `discarded` keeps its handles here; with discardRoutine reset, the next Hide can start a new
// routine for them.
void Dropdown::OnDisable() {
    Selectable::OnDisable();
    PutAway();
    discardRoutine = {};  // the routine ends with the disable; Show or Hide picks the rest up
}

void Dropdown::OnDestroy() {
    PutAway();
}

void Dropdown::DescribeState(nlohmann::json& state) const {
    Selectable::DescribeState(state);
    state["value"] = value;
    nlohmann::json shown = nlohmann::json::array();
    for (const OptionData& option : options) {
        // Markup tags are stripped, so the state holds the text as a reader sees it; an option
        // without an image gives null.
        shown.push_back({{"text", Text::StripTags(option.text)},
                         {"image", option.image ? nlohmann::json(option.image->Name())
                                                : nlohmann::json(nullptr)}});
    }
    state["options"] = std::move(shown);
    if (ui::Text* caption = captionText.Get()) state["caption"] = caption->PlainText();
    state["expanded"] = IsExpanded();
}

}  // namespace engine::ui

/*
 * Keeps one outliner row per object and stacks the rows in list order. Find supplies the outliner
 * of a given world and caches it in the shared instance handle. AddSceneObject then copies the row
 * template, fills the copy, binds it to the object, lists it, lays out the rows and, when clips
 * were passed, sets up its animations. DeleteSceneObject only takes a row off the list and closes
 * the gap. The list holds handles, so a row can be gone while still listed, and code that walks it
 * skips such entries.
 */
#include "src/modelspace/objects/UI_SceneOutliner.h"

#include "src/hub/listings/RichText.h"
#include "src/modelspace/objects/UI_SceneObject.h"
#include "src/modelspace/objects/VistriumObject.h"

#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/gltf/Animation.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// The vector tolerance of the room's equality: a scale this close to one was never scaled down.
constexpr float UNIT_SCALE_SQUARED_DISTANCE = 9.99999944e-11f;
constexpr float ROW_SPACING = 70.0f;

}  // namespace

// Reuses the held outliner only while it is alive and in this world; otherwise it searches again.
// A failed search also clears the handle, so an outliner of another world is not kept.
UI_SceneOutliner* UI_SceneOutliner::Find(engine::World& world) {
    UI_SceneOutliner* current = instance.Get();
    if (current && &current->GetWorld() == &world) return current;
    current = world.FindFirst<UI_SceneOutliner>(engine::IncludeInactive::Yes);
    instance = current;
    return current;
}

UI_SceneObject* UI_SceneOutliner::AddSceneObject(VistriumObject& model,
                                                 std::optional<Clips> clips) {
    UI_SceneOutliner* outliner = Find(model.GetWorld());
    if (!outliner) {
        engine::log::Warning("The scene has no outliner; \"" + model.ObjectName + "\" gets no row");
        return nullptr;
    }
    UI_SceneObject* row = outliner->MakeRow();
    if (!row) {
        engine::log::Error("The outliner's row template \"" + outliner->rowTemplate +
                           "\" is missing; \"" + model.ObjectName + "\" gets no row");
        return nullptr;
    }
    // The expand button starts hidden and the MODEL case alone shows it again; the model icon
    // likewise stands unless a case replaces it.
    if (row->expandButton) row->expandButton->SetActive(false);
    bool isModel = model.SceneObjectType == VistriumObject::ObjectType::MODEL;
    std::shared_ptr<engine::ui::Sprite> icon = outliner->spriteModel;
    switch (model.SceneObjectType) {
        case VistriumObject::ObjectType::MODEL:
            if (row->expandButton) row->expandButton->SetActive(true);
            break;
        case VistriumObject::ObjectType::VIDEO:
            icon = outliner->spriteVideo;
            break;
        case VistriumObject::ObjectType::AUDIO:
            icon = outliner->spriteAudio;
            break;
        case VistriumObject::ObjectType::IMAGE:
            icon = outliner->spriteImage;
            break;
    }
    if (row->objectType) row->objectType->sprite = icon;
    // Names come from the platform and from users: they must not open rich-text tags.
    if (row->objectName) row->objectName->text = RichText::Escape(model.ObjectName);
    // A model is bound on its slot at its tabletop scale, before its reveal scales it.
    row->SetSceneObject(model);
    // The row is shown only after its icon, name and object are set, and it is listed before the
    // layout so that it gets a position of its own.
    row->Owner().SetActive(true);
    outliner->sceneObjects.push_back(row);
    outliner->LayOutRows();

    // Compares squared lengths to save a root: a scale of 0.5 on each axis gives 3 * 0.25 = 0.75,
    // far above the limit, so a model keeps its scale group. Only a distance under about 0.00001
    // counts as unscaled.
    glm::vec3 fromOne = model.ObjectScale - glm::vec3(1.0f);
    bool unscaled = glm::dot(fromOne, fromOne) < UNIT_SCALE_SQUARED_DISTANCE;
    // Only a scaled-down model has a full size to show; a window never has.
    if ((unscaled || !isModel) && row->scaleGroup) row->scaleGroup->SetActive(false);

    // No clips at all means the row is finished here. An empty list goes on: it skips the
    // animation setup but still reaches ToggleFreeTransform.
    if (!clips) return row;
    if (!clips->empty() && UI_SceneObject::pipeline.configureAnimations) {
        auto* animation = model.Owner().GetComponentInChildren<engine::gltf::Animation>(
            engine::IncludeInactive::Yes);
        UI_SceneObject::pipeline.configureAnimations(*row, *clips, animation);
    }
    row->ToggleFreeTransform();
    return row;
}

UI_SceneObject* UI_SceneOutliner::MakeRow() {
    engine::SceneObject* parent = objectDropdown ? objectDropdown->Owner().Parent() : &Owner();
    engine::SceneObject* copy = engine::Prefabs::Instantiate(GetWorld(), rowTemplate, parent);
    if (!copy) return nullptr;
    // The counter never goes down, so deleting a row does not free its name: after rows 1 to 3,
    // with row 2 deleted, the next is SceneObject_4.
    copy->name = "SceneObject_" + std::to_string(++rowsMade);
    auto* row = copy->GetComponent<UI_SceneObject>();
    // A copy without the row component could not be listed or found again, so it is destroyed and
    // null is returned.
    if (!row) GetWorld().Destroy(*copy);
    return row;
}

void UI_SceneOutliner::LayOutRows() {
    // The template's own position is the first slot, or zero without it. From a first y of -20 the
    // rows stand at -20, -90 and -160. A row that is gone takes no slot, while one without a
    // RectTransform stays unmoved but still uses one up.
    glm::vec2 first{0.0f};
    if (objectDropdown) {
        if (auto* rect = objectDropdown->Owner().GetComponent<engine::ui::RectTransform>())
            first = rect->AnchoredPosition();
    }
    float index = 0.0f;
    for (const auto& row : sceneObjects) {
        if (!row) continue;
        if (auto* rect = row->Owner().GetComponent<engine::ui::RectTransform>())
            rect->SetAnchoredPosition(first - glm::vec2(0.0f, ROW_SPACING * index));
        ++index;
    }
}

void UI_SceneOutliner::DeleteSceneObject(UI_SceneObject* objectToRemove) {
    if (!objectToRemove) {
        engine::log::Warning("DeleteSceneObject called with a null reference.");
        return;
    }
    UI_SceneOutliner* outliner = Find(objectToRemove->GetWorld());
    engine::Handle<UI_SceneObject> handle = objectToRemove;
    auto found =
        outliner ? std::find(outliner->sceneObjects.begin(), outliner->sceneObjects.end(), handle)
                 : std::vector<engine::Handle<UI_SceneObject>>::iterator{};
    // The null check must come first: without an outliner, found belongs to no list and must not
    // be compared with an end iterator.
    if (!outliner || found == outliner->sceneObjects.end()) {
        engine::log::Warning(
            "sceneObjects not found in the list. Ensure you're passing the correct instance.");
        return;
    }
    outliner->sceneObjects.erase(found);
    outliner->LayOutRows();
}

// Reads the held handle without searching a world, so the result is empty while no outliner is
// held. The list is returned as a copy, so deleting rows while walking it does not disturb the
// caller.
std::vector<engine::Handle<UI_SceneObject>> UI_SceneOutliner::CurrentSceneObjects() {
    UI_SceneOutliner* outliner = instance.Get();
    return outliner ? outliner->sceneObjects : std::vector<engine::Handle<UI_SceneObject>>{};
}

// Matches by address, not by name, so two objects with the same name keep separate rows.
UI_SceneObject* UI_SceneOutliner::RowOf(const VistriumObject& object) const {
    for (const auto& row : sceneObjects) {
        if (row && row->sceneObject() == &object) return row.Get();
    }
    return nullptr;
}

// A row whose object is gone is still reported, with an empty name; a row that is itself gone is
// left out.
void UI_SceneOutliner::DescribeState(nlohmann::json& state) const {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& row : sceneObjects) {
        if (!row) continue;
        const VistriumObject* object = row->sceneObject();
        rows.push_back(
            {{"row", row->Owner().name}, {"name", object ? object->ObjectName : std::string()}});
    }
    state["rows"] = rows;
}

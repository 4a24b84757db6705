/*
 * Shows the modules of one course level at a time. Start and the arrow methods go through OpenAt,
 * which checks the index, and then OpenModule. There the order matters: all modules are closed,
 * the new level's are shown and `currentLevel` is stored, and only then are the arrows set from
 * it.
 */
#include "src/hub/widgets/UI_CourseLevelSelect.h"

#include "src/hub/listings/RichText.h"
#include "src/hub/widgets/UI_CourseLevel.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

template <typename T>
T* PartOf(const engine::Handle<engine::SceneObject>& holder, const char* path) {
    engine::SceneObject* found = holder ? holder->FindChild(path) : nullptr;
    return found ? found->GetComponent<T>() : nullptr;
}

}  // namespace

void UI_CourseLevelSelect::Start() {
    OpenAt(0);
}

std::optional<int> UI_CourseLevelSelect::IndexOf(const engine::SceneObject& level) const {
    for (std::size_t index = 0; index < menuLevels.size(); ++index) {
        // Levels are compared by object identity, so a level listed twice gives its first index.
        if (menuLevels[index].Get() == &level) return static_cast<int>(index);
    }
    return std::nullopt;
}

void UI_CourseLevelSelect::OpenAt(int index) {
    // This check is what stops the arrows at the ends: with 3 levels and `currentLevel` 2,
    // NextLevel asks for 3 and nothing changes.
    if (index < 0 || index >= static_cast<int>(menuLevels.size()) || !menuLevels[index]) return;
    OpenModule(*menuLevels[index]);
}

void UI_CourseLevelSelect::OpenModule(engine::SceneObject& level) {
    // Tested before closing anything, or an unlisted level would leave no modules shown.
    if (!IndexOf(level)) return;
    CloseModules();
    SetLevelData(level);
    LevelSelectArrows();
}

void UI_CourseLevelSelect::CloseModules() {
    for (const auto& level : menuLevels) {
        auto* course = level ? level->GetComponent<UI_CourseLevel>() : nullptr;
        if (course && course->levelModules) course->levelModules->SetActive(false);
    }
}

void UI_CourseLevelSelect::SetLevelData(engine::SceneObject& level) {
    std::optional<int> index = IndexOf(level);
    auto* course = level.GetComponent<UI_CourseLevel>();
    if (!index || course == nullptr) return;
    if (course->levelModules) course->levelModules->SetActive(true);
    if (auto* number = PartOf<engine::ui::Text>(displayLevel, "LevelSelect/Level/LevelNumber"))
        number->text = RichText::Escape(course->levelNumber);
    currentLevel = *index;
}

void UI_CourseLevelSelect::LevelSelectArrows() {
    const int count = static_cast<int>(menuLevels.size());
    if (auto* left = PartOf<engine::ui::Button>(displayLevel, "LevelSelect/LeftArrowButton"))
        left->interactable = currentLevel != 0;
    if (auto* right = PartOf<engine::ui::Button>(displayLevel, "LevelSelect/RightArrowButton"))
        right->interactable = currentLevel + 1 < count;
}

void UI_CourseLevelSelect::NextLevel() {
    OpenAt(currentLevel + 1);
}

void UI_CourseLevelSelect::PreviousLevel() {
    OpenAt(currentLevel - 1);
}

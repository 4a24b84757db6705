#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

#include <optional>
#include <vector>

// A course level picker: one level's modules shown at a time, its number on the display and
// arrows to the previous and next level. A level that is not among `menuLevels`, or an empty
// list, changes nothing.
class UI_CourseLevelSelect : public engine::Component {
public:
    // Each carries a UI_CourseLevel.
    std::vector<engine::Handle<engine::SceneObject>> menuLevels;
    engine::Handle<engine::SceneObject> displayLevel;
    int currentLevel = 0;

    void OpenModule(engine::SceneObject& level);
    void NextLevel();
    void PreviousLevel();
    // The three steps of OpenModule.
    void CloseModules();
    void SetLevelData(engine::SceneObject& level);
    void LevelSelectArrows();

protected:
    void Start() override;

private:
    std::optional<int> IndexOf(const engine::SceneObject& level) const;
    void OpenAt(int index);
};

/*
 * Builds the objects of panel templates in layers: MakeRect creates and places the object, and the
 * other builders add their components to what it returns.
 */
#include "engine/ui/TemplateParts.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {

SceneObject& MakeRect(World& world, const char* name, SceneObject* parent, glm::vec2 size,
                      glm::vec2 position) {
    SceneObject& object = RectTransform::CreateObject(world, name, parent);
    auto* rect = RectTransform::Of(object);
    // The size delta is the whole size only while both anchors coincide; on stretched anchors it
    // adds to their span.
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return object;
}

Text& MakeText(World& world, const char* name, SceneObject* parent, const std::string& text,
               glm::vec2 size, glm::vec2 position) {
    Text& label = MakeRect(world, name, parent, size, position).AddComponent<Text>();
    label.text = text;
    return label;
}

Image& MakeImage(World& world, const char* name, SceneObject* parent, glm::vec2 size,
                 glm::vec2 position) {
    return MakeRect(world, name, parent, size, position).AddComponent<Image>();
}

Button& MakeButton(World& world, const char* name, SceneObject* parent, const std::string& text,
                   glm::vec2 size, glm::vec2 position) {
    SceneObject& object = MakeRect(world, name, parent, size, position);
    object.AddComponent<Image>();
    auto& button = object.AddComponent<Button>();
    // The label is a child at the default position, 20 narrower and 10 lower than the button: a
    // button of 160 by 40 gets a label of 140 by 30.
    MakeText(world, "Text", &object, text, size - glm::vec2(20.0f, 10.0f));
    return button;
}

}  // namespace engine::ui

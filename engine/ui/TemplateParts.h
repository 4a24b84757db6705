#pragma once

#include "engine/core/Forward.h"
#include "engine/ui/Forward.h"

#include <glm/vec2.hpp>

#include <string>

// Building blocks of panel templates: objects with a rect transform of a size at a position,
// carrying a text, an image or a labelled push button. Sizes and positions are canvas units.
namespace engine::ui {

SceneObject& MakeRect(World& world, const char* name, SceneObject* parent, glm::vec2 size,
                      glm::vec2 position = {0.0f, 0.0f});
Text& MakeText(World& world, const char* name, SceneObject* parent, const std::string& text,
               glm::vec2 size, glm::vec2 position = {0.0f, 0.0f});
Image& MakeImage(World& world, const char* name, SceneObject* parent, glm::vec2 size,
                 glm::vec2 position = {0.0f, 0.0f});
// A button with an image and a child "Text" label a little smaller than the button.
Button& MakeButton(World& world, const char* name, SceneObject* parent, const std::string& text,
                   glm::vec2 size, glm::vec2 position);

}  // namespace engine::ui

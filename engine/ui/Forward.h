/*
 * Names the UI types without defining them, so headers can mention them in pointers, references
 * and handles without including each other; using their members still takes the full header.
 */
#pragma once

#include "engine/core/Forward.h"

namespace engine::ui {

class Animator;
class Button;
class Canvas;
class Dropdown;
class EventSystem;
class EventTrigger;
class Graphic;
class Image;
class InputField;
class Outline;
class RawImage;
class RectTransform;
class ScrollRect;
class Scrollbar;
class Selectable;
class Slider;
class Sprite;
class Text;
class Toggle;
class ToggleGroup;
struct Color;
struct ColorBlock;
struct EventData;
struct Rect;
// The widgets' events are the core's.
using engine::Event;

}  // namespace engine::ui

#pragma once

#include "engine/ui/Graphic.h"

#include <string>
#include <string_view>

namespace engine::ui {

enum class TextAlignment {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight,
};

// A text label. `text` keeps its rich-text tags ("<pos=40%>Title"); the renderer reads them, and
// PlainText gives what a person reads.
class Text : public Graphic {
public:
    std::string text;
    float fontSize = 36.0f;
    TextAlignment alignment = TextAlignment::TopLeft;
    bool richText = true;

    // The text without its rich-text tags (all of it when rich text is off).
    std::string PlainText() const;
    // `value` without the rich-text tags it holds; "<br>" reads as a line break. Angle brackets
    // that form no known tag stay ("a < b", "<unknown>").
    static std::string StripTags(std::string_view value);
    // `value` as it is to read in a rich text: every "<" is wrapped so that it opens no tag,
    // while tags written around the result still work.
    static std::string Escape(std::string_view value);

    void DescribeState(nlohmann::json& state) const override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }
};

}  // namespace engine::ui

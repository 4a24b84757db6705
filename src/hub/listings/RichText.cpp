/*
 * Prepares strings for rich-text elements, either escaping markup or cutting out paragraph tags.
 */
#include "src/hub/listings/RichText.h"

#include "engine/ui/Text.h"

namespace RichText {

std::string Escape(std::string_view value) {
    return engine::ui::Text::Escape(value);
}

std::string WithoutParagraphTags(std::string value) {
    for (std::string_view tag : {std::string_view("<p>"), std::string_view("</p>")}) {
        // Searching resumes at the cut, so back-to-back tags go too; tags with attributes stay.
        for (std::size_t found = value.find(tag); found != std::string::npos;
             found = value.find(tag, found)) {
            value.erase(found, tag.size());
        }
    }
    return value;
}

}  // namespace RichText

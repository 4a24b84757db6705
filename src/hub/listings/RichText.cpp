/*
 * Hands the text to the engine's own escaping for rich text.
 */
#include "src/hub/listings/RichText.h"

#include "engine/ui/Text.h"

namespace RichText {

std::string Escape(std::string_view value) {
    return engine::ui::Text::Escape(value);
}

}  // namespace RichText

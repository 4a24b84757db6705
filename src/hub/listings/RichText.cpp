#include "src/hub/listings/RichText.h"

namespace RichText {

std::string Escape(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (char character : value) {
        if (character == '<') {
            escaped += "<noparse><</noparse>";
        } else {
            escaped += character;
        }
    }
    return escaped;
}

}  // namespace RichText

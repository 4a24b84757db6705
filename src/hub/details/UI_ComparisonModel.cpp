/*
 * Fills the table that sets a model version beside its original, and builds the version title that
 * the video table also uses. Received text is escaped before it reaches a label, so markup in it
 * is shown as plain characters.
 */
#include "src/hub/details/UI_ComparisonModel.h"

#include "src/hub/listings/RichText.h"

#include "engine/ui/Text.h"

using TQHubData::TextOr;

namespace {

// A handle without a label is skipped, so a table with some cells missing still fills the others.
void Show(const engine::Handle<engine::ui::Text>& text, const std::string& value) {
    if (text) text->text = value;
}

const char* YesNo(bool value) {
    return value ? "Yes" : "No";
}

}  // namespace

std::string UI_ComparisonModel::VersionTitle(const TQHubData::TQDetails& details) {
    const std::string label = TextOr(details.versionLabel);
    bool whole = true;
    std::size_t start = label.find('.');
    while (start != std::string::npos) {
        std::size_t end = label.find('.', start + 1);
        // "2.0.0" gives "V 2.0.0" and "3" gives "V 3", but "2.1" gives "v2.1". The comparison is
        // on text, so "2.00" and the empty part in "2." also count as not whole.
        std::string part =
            label.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        if (part != "0") whole = false;
        start = end;
    }
    return TextOr(details.versionName) + " - " + (whole ? "V " : "v") + label;
}

void UI_ComparisonModel::PopulateTable(const TQHubData::TQDetails& details) {
    static const TQHubData::TQDetails NONE;
    const TQHubData::TQDetails& original =
        details.originalDetails ? *details.originalDetails : NONE;
    Show(versionRightText, RichText::Escape(VersionTitle(details)));
    Show(polyCountLeftText, RichText::Escape(TextOr(original.polyCount)));
    Show(polyCountRightText, RichText::Escape(TextOr(details.polyCount)));
    Show(texturesLeftText, YesNo(original.textures));
    Show(texturesRightText, YesNo(details.textures));
    Show(animationsLeftText, YesNo(original.animations));
    Show(animationsRightText, YesNo(details.animations));
}

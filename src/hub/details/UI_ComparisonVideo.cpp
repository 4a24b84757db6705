/*
 * Fills the table that sets a video version beside its original, taking the title from
 * UI_ComparisonModel so that both tables name a version alike. Labels that are not set are
 * skipped.
 */
#include "src/hub/details/UI_ComparisonVideo.h"

#include "src/hub/details/UI_ComparisonModel.h"
#include "src/hub/listings/RichText.h"

#include "engine/ui/Text.h"

using TQHubData::TextOr;

void UI_ComparisonVideo::PopulateTable(const TQHubData::TQDetails& details) {
    // The empty details stand in for a missing original, so the lines below need no separate case.
    static const TQHubData::TQDetails NONE;
    const TQHubData::TQDetails& original =
        details.originalDetails ? *details.originalDetails : NONE;
    if (versionRightText)
        versionRightText->text = RichText::Escape(UI_ComparisonModel::VersionTitle(details));
    if (viewsLeftText) viewsLeftText->text = "0";
    if (viewsRightText) viewsRightText->text = "0";
    if (typeLeftText) typeLeftText->text = RichText::Escape(TextOr(original.videoFormat));
    if (typeRightText)
        typeRightText->text = TextOr(details.videoFormat) == "vr360" ? "360" : "Standard";
}

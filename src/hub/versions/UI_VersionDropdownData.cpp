/*
 * Builds the record of one version from its thread, and copies records into the component that a
 * list row carries.
 */
#include "src/hub/versions/UI_VersionDropdownData.h"

#include "src/hub/versions/UI_VersionDropdown.h"

#include <utility>

namespace {

std::string ChipOf(const TQHubData::TQThread& thread) {
    return thread.assetStateRules ? TQHubData::TextOr(thread.assetStateRules->chipState) : "";
}

}  // namespace

UI_VersionDropdownData::Record::Record(bool isRemix, std::string environmentType,
                                       std::string versionTitle, TQHubData::TQThread thread)
    : isRemix(isRemix),
      environmentType(std::move(environmentType)),
      versionTitle(std::move(versionTitle)),
      thread(std::move(thread)) {}

UI_VersionDropdownData::Record::Record(TQHubData::TQThread from)
    : isRemix(from.isRemix),
      environmentType(ChipOf(from)),
      versionTitle(UI_VersionDropdown::VersionTitle(from.versionLabel, from.versionName)),
      thread(std::move(from)) {}

void UI_VersionDropdownData::CopyFrom(const Record& record) {
    // `disabledToggle` is not copied: it belongs to the row, not the record.
    isRemix = record.isRemix;
    environmentType = record.environmentType;
    versionTitle = record.versionTitle;
    thread = record.thread;
}

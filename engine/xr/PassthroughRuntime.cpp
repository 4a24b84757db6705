/*
 * Keeps one process-wide backend pointer and the scene dump section that reports it, both changed
 * together by SetCurrent.
 */
#include "engine/xr/PassthroughRuntime.h"

#include "engine/core/SceneDump.h"

#include <nlohmann/json.hpp>

namespace engine::xr {
namespace {

PassthroughRuntime* current = nullptr;
constexpr const char* DUMP_SECTION = "passthrough";

}  // namespace

PassthroughRuntime* PassthroughRuntime::Current() {
    return current;
}

void PassthroughRuntime::SetCurrent(PassthroughRuntime* runtime) {
    current = runtime;
    if (!runtime) {
        SetDumpSection(DUMP_SECTION, nullptr);
        return;
    }
    // The callback keeps this backend's own pointer and asks it for its state whenever the section
    // is built, so dumps show live values.
    SetDumpSection(DUMP_SECTION, [runtime] {
        nlohmann::json state = nlohmann::json::object();
        runtime->DescribeState(state);
        return state;
    });
}

}  // namespace engine::xr

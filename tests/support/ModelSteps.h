#pragma once

namespace test_support {

// A scenario step that waits until every model's reveal (the pop-in and its scale) has ended.
inline constexpr const char* MODELS_REVEALED =
    "wait-state TQXRVistriumManager TQXRVistriumManager.revealsUnderWay 0 10\n";

}  // namespace test_support

#pragma once

#include "engine/core/Forward.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine::automation {

// What a person probably meant when a path or a text they named is not on screen: the object
// paths and texts of the scene closest to it. Used to explain a failed scenario step.
class NearestMatches {
public:
    static constexpr std::size_t DEFAULT_COUNT = 3;

    // Paths of objects (inactive ones marked " (inactive)") that end in `path`, or whose tail of
    // as many names as `path` has is a few edits from it, closest first.
    static std::vector<std::string> Paths(const World& world, std::string_view path,
                                          std::size_t count = DEFAULT_COUNT);
    // Texts of the scene (hidden ones marked) that hold `text` in another letter case, or a part
    // a few edits from it, each as `"text" at PATH`, closest first.
    static std::vector<std::string> Texts(const World& world, std::string_view text,
                                          std::size_t count = DEFAULT_COUNT);

    // The number of single-character insertions, deletions and substitutions that turn `from`
    // into `to`.
    static std::size_t EditDistance(std::string_view from, std::string_view to);
    // The fewest edits that turn `needle` into some part of `haystack`: 0 when it is contained.
    static std::size_t DistanceToPart(std::string_view needle, std::string_view haystack);
};

}  // namespace engine::automation

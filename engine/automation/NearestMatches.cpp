#include "engine/automation/NearestMatches.h"

#include "engine/core/AsciiText.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace engine::automation {
namespace {

struct Candidate {
    std::size_t distance;
    bool hidden;
    std::string description;
    const SceneObject* object = nullptr;

    bool operator<(const Candidate& other) const {
        return std::tie(distance, hidden, description) <
               std::tie(other.distance, other.hidden, other.description);
    }
};

// The last `names` names of a path ("a/b/c", 2: "b/c"); the whole path when it has fewer.
std::string_view Tail(std::string_view path, std::size_t names) {
    std::size_t start = path.size();
    for (std::size_t found = 0; found < names; ++found) {
        // The search starts just before the last slash found: for "a/b/c" and 2 names it finds
        // slashes at 3 and 1, and the text after 1 is "b/c".
        std::size_t slash = path.rfind('/', start == 0 ? 0 : start - 1);
        if (slash == std::string_view::npos || start == 0) return path;
        start = slash;
    }
    return path.substr(start + 1);
}

// Edits allowed before a candidate stops looking like what was meant: about one in three
// characters, at least two.
std::size_t Tolerance(std::string_view wanted) {
    // Twelve characters allow 4 edits, while four would give 1 and are raised to 2.
    return std::max<std::size_t>(2, wanted.size() / 3);
}

// For an object that is off because it or a parent is switched off: a control on screen whose
// name holds the switched-off object's name ("OpenKeyboardButton" for "Keyboard"), which may show
// it again; empty when there is none.
std::string OpenerHint(const World& world, const SceneObject& hidden) {
    const SceneObject* off = nullptr;
    for (const SceneObject* at = &hidden; at != nullptr; at = at->Parent()) {
        if (!at->ActiveSelf()) off = at;
    }
    if (off == nullptr || off->name.empty()) return "";
    std::string name = ToLowerAscii(off->name);
    std::string hint;
    for (const ui::Selectable* control : world.FindAll<ui::Selectable>()) {
        const SceneObject& owner = control->Owner();
        if (!control->IsInteractable() || owner.name == off->name) continue;
        if (ToLowerAscii(owner.name).find(name) == std::string::npos) continue;
        hint = "; " + owner.Path() + " may show " + off->name;
        break;
    }
    return hint;
}

std::vector<std::string> Closest(std::vector<Candidate> candidates, std::size_t count) {
    std::sort(candidates.begin(), candidates.end());
    std::vector<std::string> closest;
    for (Candidate& candidate : candidates) {
        if (closest.size() == count) break;
        // Objects may share a path; naming it once leaves room for other suggestions.
        if (std::find(closest.begin(), closest.end(), candidate.description) != closest.end())
            continue;
        closest.push_back(std::move(candidate.description));
    }
    return closest;
}

}  // namespace

std::size_t NearestMatches::EditDistance(std::string_view from, std::string_view to) {
    // One row of the edit table is kept and overwritten. Before pass i, row[j] is the cost of
    // turning the first i - 1 characters of from into the first j of to; diagonal saves the entry
    // that the overwrite would lose.
    std::vector<std::size_t> row(to.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= from.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[to.size()];
}

std::size_t NearestMatches::DistanceToPart(std::string_view needle, std::string_view haystack) {
    // The edit distance with a free start and end in the haystack: the first row is all zeros
    // and the answer is the smallest entry of the last.
    std::vector<std::size_t> column(needle.size() + 1);
    std::iota(column.begin(), column.end(), std::size_t{0});
    std::size_t best = column[needle.size()];
    for (char character : haystack) {
        std::size_t diagonal = column[0];
        // Keeping the top entry at 0 lets a match start at any character without paying for those
        // before it, so "cat" in "concat" costs 0.
        column[0] = 0;
        for (std::size_t i = 1; i <= needle.size(); ++i) {
            std::size_t left = column[i];
            column[i] = std::min({column[i] + 1, column[i - 1] + 1,
                                  diagonal + (needle[i - 1] == character ? 0 : 1)});
            diagonal = left;
        }
        best = std::min(best, column[needle.size()]);
    }
    return best;
}

std::vector<std::string> NearestMatches::Paths(const World& world, std::string_view path,
                                               std::size_t count) {
    std::string wanted = ToLowerAscii(path);
    std::size_t names = std::count(wanted.begin(), wanted.end(), '/') + 1;
    std::string suffix = "/" + wanted;
    // Measured against the last name, which a person types with most care and least context:
    // "Keys/Dott" means "Keys/Dot", not "Keys/D".
    std::size_t tolerance = Tolerance(Tail(wanted, 1));
    std::vector<Candidate> candidates;
    world.VisitObjects([&](SceneObject& object) {
        std::string full = object.Path();
        std::string lower = ToLowerAscii(full);
        std::size_t distance = lower == wanted || lower.ends_with(suffix)
                                   ? 0
                                   : EditDistance(wanted, Tail(lower, names));
        if (distance > tolerance) return;
        bool hidden = !object.ActiveInHierarchy();
        candidates.push_back({distance, hidden, hidden ? full + " (inactive)" : full, &object});
    });
    std::vector<std::string> closest = Closest(candidates, count);
    // Only what is shown gets its hint looked up: an inactive one says what may show it.
    for (std::string& description : closest) {
        auto candidate = std::find_if(candidates.begin(), candidates.end(),
                                      [&](const auto& c) { return c.description == description; });
        if (candidate != candidates.end() && candidate->hidden) {
            description.insert(description.size() - 1, OpenerHint(world, *candidate->object));
        }
    }
    return closest;
}

std::vector<std::string> NearestMatches::Texts(const World& world, std::string_view text,
                                               std::size_t count) {
    std::string wanted = ToLowerAscii(text);
    std::vector<Candidate> candidates;
    for (ui::Text* shown : world.FindAll<ui::Text>(IncludeInactive::Yes)) {
        std::string plain = shown->PlainText();
        // An empty text is as far from wanted as wanted is long, which for a word of two letters
        // is within tolerance.
        if (plain.empty()) continue;
        std::size_t distance = DistanceToPart(wanted, ToLowerAscii(plain));
        if (distance > Tolerance(wanted)) continue;
        bool hidden = !shown->IsActiveAndEnabled();
        candidates.push_back(
            {distance, hidden,
             "\"" + plain + "\" at " + shown->Owner().Path() + (hidden ? " (hidden)" : "")});
    }
    return Closest(std::move(candidates), count);
}

}  // namespace engine::automation

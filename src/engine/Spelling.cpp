/*
 * Scores each candidate against the typed text with a table of edit counts and keeps the lowest
 * score that passes a length-based limit. Option names are first brought to their double-dash
 * form, then take the same path.
 */
#include "engine/Spelling.h"

#include <algorithm>

namespace hearth::engine {
namespace {

// Optimal string alignment distance (Damerau-Levenshtein without repeated edits of a substring).
std::size_t Distance(std::string_view a, std::string_view b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of neighbours costs one edit on top of the prefixes before both pairs: "ab"
            // against "ba" gives 0 + 1 here, where the line above gives 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

}  // namespace

std::string NearestSpelling(std::string_view given, const std::vector<std::string_view>& candidates) {
    std::string_view best;
    std::size_t bestDistance = 0;
    for (std::string_view candidate : candidates) {
        const std::size_t distance = Distance(given, candidate);
        // Integer division: a longer name of 8 characters allows 2 edits, one of 9 allows 3.
        const std::size_t allowed = std::max<std::size_t>(2, std::max(given.size(), candidate.size()) / 3);
        if (distance > allowed) continue;
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return std::string(best);
}

std::string NearestOption(std::string_view given, const std::vector<std::string_view>& options) {
    std::string name(given.substr(0, given.find('=')));
    // The size check leaves a lone "-" as it is.
    if (name.size() > 1 && name[0] == '-' && name[1] != '-') name.insert(0, "-");
    return NearestSpelling(name, options);
}

}  // namespace hearth::engine

#pragma once
// "Did you mean" hints for names a person typed (command-line options, ...): the candidate
// closest to what was given, by edit distance (insertions, deletions, substitutions and swaps
// of two neighbours each count one), when it is close enough to be a slip rather than another
// word. Plain function; any thread.
#include <string>
#include <string_view>
#include <vector>

namespace hearth::engine {

// The nearest of `candidates` to `given`, or empty when none is within a third of the longer
// name's length (at least 2 edits are always allowed). Ties go to the earlier candidate.
std::string NearestSpelling(std::string_view given, const std::vector<std::string_view>& candidates);

// The same for a command-line option as typed ("-frames", "--frame=3", "--fram"): the name part
// before any "=", with a single leading dash read as two, against option names ("--frames").
std::string NearestOption(std::string_view given, const std::vector<std::string_view>& options);

}  // namespace hearth::engine

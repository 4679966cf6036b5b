#pragma once
// "did you mean": the known name closest to a mistyped one.
#include <string>
#include <string_view>
#include <vector>

namespace language {

// The candidate within a few typing mistakes of word (compared without
// regard to case), or the empty text when none is that close.
std::string closest_name(std::string_view word, const std::vector<std::string>& candidates);

// " (did you mean NAME?)" or the empty text.
std::string did_you_mean(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace language

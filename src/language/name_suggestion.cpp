/*
 * Picks the candidate with the fewest edits from a word, ignoring case, and words it as a hint for
 * a message. The number of edits allowed grows with the length of the word.
 */
#include "language/name_suggestion.h"

#include <algorithm>
#include <cctype>

namespace language {

namespace {

char folded(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Edits (insert, delete, replace, swap of neighbours) between two names.
size_t distance(std::string_view a, std::string_view b) {
  // d[i][j] is the number of edits between the first i characters of a and the first j of b; each
  // cell builds on shorter beginnings.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two neighbours swapped count as one edit, not two: GOOT is 1 away from GOTO.
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

constexpr size_t kLongestWord = 64;  // longer words are no typing mistake of a name

}  // namespace

std::string closest_name(std::string_view word, const std::vector<std::string>& candidates) {
  if (word.size() > kLongestWord) return "";
  // Up to 5 letters allow one edit, 9 letters three. Starting at allowed + 1 with a strict
  // comparison keeps the first of several equally close candidates.
  size_t allowed = std::max<size_t>(1, word.size() / 3);
  std::string best;
  size_t best_distance = allowed + 1;
  for (const std::string& candidate : candidates) {
    if (candidate.size() > kLongestWord) continue;
    size_t d = distance(word, candidate);
    if (d < best_distance) {
      best_distance = d;
      best = candidate;
    }
  }
  return best;
}

std::string did_you_mean(std::string_view word, const std::vector<std::string>& candidates) {
  std::string name = closest_name(word, candidates);
  return name.empty() ? "" : " (did you mean " + name + "?)";
}

}  // namespace language

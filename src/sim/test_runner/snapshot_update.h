#pragma once
// dcterm test --update: the rows of each expect-screen block, and each
// expect-highlight ROW and expect-cursor line, of a test file replaced by the
// display the run showed there.
#include <cstddef>
#include <string>

struct UpdatedText {
  std::string text;
  size_t screens = 0;  // blocks rewritten
  size_t lines = 0;    // lines rewritten
};

// updates: "LINE" and eight framed rows per block reached, "LINE NEW-LINE"
// per line reached, as the run wrote them. Blocks and lines the run did not
// reach stay as they are.
UpdatedText apply_display_updates(const std::string& text, const std::string& updates);

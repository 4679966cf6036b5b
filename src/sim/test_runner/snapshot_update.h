#pragma once
// dcterm test --update: the rows of each expect-screen block of a test file
// replaced by the display the run showed there.
#include <string>

// updates: "LINE" and eight framed rows per block reached, as the run wrote
// them. Returns the new text of the file; blocks the run did not reach stay.
std::string update_screen_blocks(const std::string& text, const std::string& updates);
// Writes the file through a new file beside it; false when that fails.
bool replace_file(const std::string& path, const std::string& text);

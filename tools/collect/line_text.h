#pragma once
// The record lines of a transfer as the database keeps them: one per line
// feed (CR LF or LF dropped; a last line without its end counts too), and the
// terminal's code page 437 written as UTF-8 so that every reader of the
// database sees the characters the terminal showed.
#include <string>
#include <string_view>
#include <vector>

namespace collect {

std::vector<std::string_view> split_lines(std::string_view content);
std::string utf8_from_cp437(std::string_view text);

}  // namespace collect

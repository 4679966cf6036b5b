/*
 * Reads a run's inputs through command_line and hands back either the bytes or an empty optional,
 * with a one-line message only for whole reads.
 */
#include "sim/input_file.h"

#include <cstdint>

std::optional<std::string> read_input(const std::string& path, command_line::InputCap cap, const std::string& what,
                                      std::string& error) {
  std::string why;
  std::optional<std::string> content = command_line::read_named_input(path, cap, why);
  if (!content) error = "cannot read " + what + " " + input_name(path) + ": " + why;
  return content;
}

std::optional<std::string> read_file_head(const std::string& path, size_t size) {
  // The cap is the largest 64-bit value, so size alone bounds the head.
  constexpr command_line::InputCap kAnyLength{UINT64_MAX, "a file"};
  std::string why;
  std::optional<command_line::InputHead> head = command_line::read_input_head(path, size, kAnyLength, why);
  if (!head) return std::nullopt;
  return std::move(head->bytes);
}

std::string input_name(const std::string& path) { return path == "-" ? "<stdin>" : path; }

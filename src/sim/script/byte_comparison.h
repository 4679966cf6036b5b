#pragma once
// Two runs of bytes compared block by block, so that an expected file of a
// gigabyte is never held whole: where they part, and on which line.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Fills data with up to size bytes, fewer only at the end; nothing on an error.
using BlockReader = std::function<std::optional<size_t>(char* data, size_t size)>;

struct ByteDifference {
  uint64_t offset = 0;  // of the first byte that differs, or where the shorter run ends
  uint64_t line = 1;    // the line holding that offset
};

// Nothing when the runs are equal; why is set when one could not be read.
std::optional<ByteDifference> first_difference(const BlockReader& held, const BlockReader& wanted, std::string& why);
// A reader over bytes in memory.
BlockReader bytes_reader(const std::string& bytes);

/*
 * Compares two streams of bytes by pulling a block from both readers in step, with a running
 * offset and line that stop at the first difference.
 */
#include "sim/script/byte_comparison.h"

#include <algorithm>
#include <cstring>
#include <memory>

std::optional<ByteDifference> first_difference(const BlockReader& held, const BlockReader& wanted, std::string& why) {
  constexpr size_t kBlock = 64 * 1024;
  const std::unique_ptr<char[]> a(new char[kBlock]), b(new char[kBlock]);
  ByteDifference at;
  for (;;) {
    const std::optional<size_t> na = held(a.get(), kBlock), nb = wanted(b.get(), kBlock);
    if (!na || !nb) {
      if (why.empty()) why = "a read failed";
      // A failed read returns a position too, so a caller tells it from a real difference by why.
      return at;
    }
    const size_t common = std::min(*na, *nb);
    const size_t same = static_cast<size_t>(std::mismatch(a.get(), a.get() + common, b.get()).first - a.get());
    at.line += static_cast<uint64_t>(std::count(a.get(), a.get() + same, '\n'));
    at.offset += same;
    if (same < common || *na != *nb) return at;
    // A block that is not full marks the end. Equal runs of exactly 64 KiB take one more round, in
    // which both give 0 bytes.
    if (*na < kBlock) return std::nullopt;
  }
}

BlockReader bytes_reader(const std::string& bytes) {
  // The string is held by reference and must outlive the reader.
  return [&bytes, at = size_t{0}](char* data, size_t size) mutable -> std::optional<size_t> {
    const size_t n = std::min(size, bytes.size() - at);
    std::memcpy(data, bytes.data() + at, n);
    at += n;
    return n;
  };
}

// Where two runs of bytes part, across the blocks they are read in.
#include "sim/script/byte_comparison.h"

#include <gtest/gtest.h>

namespace {

// "equal", or "offset/line".
std::string compared(const std::string& held, const std::string& wanted) {
  // A failed read also returns a difference, so an empty why is checked first: it shows that the
  // result below comes from the bytes and not from a reader that gave up.
  std::string why;
  const std::optional<ByteDifference> d = first_difference(bytes_reader(held), bytes_reader(wanted), why);
  EXPECT_EQ(why, "");
  return d ? std::to_string(d->offset) + "/" + std::to_string(d->line) : "equal";
}

TEST(ByteComparison, FindsTheFirstDifferenceAndItsLineInAnyBlock) {
  const std::string block(65536, 'a');
  const std::string lines = std::string(3, '\n') + std::string(65536, 'b');
  const struct {
    std::string held, wanted, told;
  } cases[] = {
      {"", "", "equal"},
      {"abc", "abc", "equal"},
      {block, block, "equal"},
      {block + block, block + block, "equal"},
      {"abc", "abd", "2/1"},
      {"x", "", "0/1"},
      {"", "x", "0/1"},
      {block, block + "x", "65536/1"},
      {block + "x", block, "65536/1"},
      {lines + "\nX", lines + "\nY", "65540/5"},
      {"a\nb\nc", "a\nb\nd", "4/3"},
      {"\nX", "\nY", "1/2"},  // a held text that starts with a line break
      {"\n", "\n\n", "1/2"},
      {"\nX", "Y", "0/1"},
  };
  for (const auto& c : cases) EXPECT_EQ(compared(c.held, c.wanted), c.told) << c.held.size() << " " << c.wanted.size();
}

TEST(ByteComparison, AReadThatFailsIsToldAsSuch) {
  std::string why;
  const BlockReader failing = [](char*, size_t) -> std::optional<size_t> { return std::nullopt; };
  // The result is set although no differing byte was found, so a failed read cannot pass for
  // equal.
  EXPECT_TRUE(first_difference(bytes_reader("abc"), failing, why));
  EXPECT_FALSE(why.empty());
}

}  // namespace

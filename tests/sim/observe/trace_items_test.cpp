// The pieces of trace lines: keys by name, printable keys as texts, any
// other byte in hex, and the labels a line names a jump target by.
#include "sim/observe/trace_items.h"

#include <gtest/gtest.h>

#include "language/assembler.h"
#include "sim/observe/source_map.h"

namespace {

TEST(TraceItems, AKeyIsToldByNameAsTextOrInHex) {
  const struct {
    uint8_t key;
    const char* told;
  } cases[] = {
      {0x0D, "key ENTER"}, {'a', "key \"a\""}, {0x20, "key \" \""}, {0x7E, "key \"~\""},
      {0x7F, "key 0x7f"},  {0x01, "key 0x01"}, {0x1F, "key 0x1f"}, {0xFF, "key 0xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(key_text(c.key), c.told) << static_cast<int>(c.key);
}

TEST(SourceMap, LabelsAtOneOffsetKeepTheOrderOfTheSource) {
  const language::Assembly assembly =
      language::assemble("late:   TEXT 0, 0, \"x\"\nfirst:\nsecond:\nthird:  WAITKEY\n        GOTO second\n");
  ASSERT_TRUE(assembly.errors.empty()) << assembly.errors.front().message;
  const SourceMap map("p.dcm", assembly);
  std::string labels;
  for (const language::LabelPlace& label : map.labels()) labels += label.name + "@" + std::to_string(label.offset) + " ";
  EXPECT_EQ(labels, "late@0 first@6 second@6 third@6 ");
}

}  // namespace

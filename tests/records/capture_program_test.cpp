// A whole capture program: a table, values from the scanner and the keypad,
// a running total, lines to DATA, a record file written and read back, and
// searches over it.
#include <gtest/gtest.h>

#include "core/state.h"
#include "records/records_support.h"
#include "records/tables.h"
#include "support/capture_loop.h"

namespace {

// The label next is not in this text and has to come from capture_loop(), which is also handed
// done. At done, LOAD brings record 2 into table 1, and its article is then the key of LOOKUPV.
// Halving works on this file because "4006381333931" sorts before "ABC". FIND finally replaces the
// fields with record 1.
const std::string kCapture = R"(
        DATADEF                                         ; table 1: one captured line
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 13               ; 1.1 article
        FIELD   CONST, 0, ";"
        FIELD   NUMERIC, FORMAT_PAD, 3, 0                       ; 1.3 quantity
        FIELD   CONST, 0, ";"
        FIELD   DATE, DATE_SHORT_YEAR|DATE_NO_SEPARATOR
        DATADEF                                         ; table 2: the total
        FIELD   NUMERIC, FORMAT_PAD, 5, 0 = "0"

)" + capture_loop("Quantity:", "done") + R"(        IF      RESULT != RESULT_OK GOTO next
        SET     2.1 + 1.3
        PUTDATA 1
        STOREDATA 1
        STORE   "COPY", 1, ""
        GOTO    next

done:   CLEAR
        TEXT    0, 0, "Total:"
        TEXT    7, 0, 2.1
        LOAD    "COPY", 1, "2"
        TEXT    0, 1, 1.1
        LOOKUPV 1.1, "COPY", 1.1
        IF      RESULT != RESULT_FOUND GOTO missing
        FIND    "4006381333931", "COPY", 1.1
        IF      RESULT != RESULT_FOUND GOTO missing
        TEXT    0, 2, 1.3
        TEXT    0, 3, "found"
missing: WAITKEY
        END
)";

TEST(CaptureProgram, WritesDataAndARecordFileAndFindsInIt) {
  Harness h;
  h.write_source(kCapture);
  const RunResult r = h.run(
      "scan 4006381333931 2\n"
      "type 5\nENTER\n"
      "type ABC\nENTER\n"
      "type 12\nENTER\n"
      "F4\n"
      "ENTER\nENTER");
  ASSERT_EQ(r.code, 0) << r.end_reason;
  // Each line is 13 + 1 + 3 + 1 + 6 characters and the two line-end bytes, the 26 expected below.
  // The article is filled up on the right, the quantity on the left.
  const std::string lines = "4006381333931;  5;070324\r\nABC          ; 12;070324\r\n";
  EXPECT_EQ(h.read_file("DATA"), lines);
  EXPECT_EQ(h.read_file("COPY"), lines);
  EXPECT_EQ(Tables[0].record_length, 26);
  // 0 + 5 + 12, with the point that the addition leaves behind; the screen shows the total without
  // it.
  EXPECT_STREQ(Tables[1].fields[0].value, "17.");
  EXPECT_EQ(ResultCode, 0);
  const auto at_waitkey = screens_titled(r, "Total: 17       ");
  ASSERT_EQ(at_waitkey.size(), 1u);
  const auto& rows = at_waitkey[0];
  // Drawn before FIND, so it still shows record 2, while the quantity below comes from record 1.
  EXPECT_EQ(rows[1], "ABC             ");
  EXPECT_EQ(rows[2], "5               ");
  EXPECT_EQ(rows[3], "found           ");
  EXPECT_EQ(r.rows(r.screens.size() - 1)[1], "End of program  ");
}

}  // namespace

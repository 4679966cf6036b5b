// Every output file of a run is complete or the run fails: a full disk behind
// --screens, --fw-log, --serial-out or --coverage is an error naming the file
// and a non-zero status, never an exit 0 with an empty file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/process.h"

namespace {

constexpr const char* kSendsAndWaits = R"(
        DATADEF
        FIELD   ALPHA, 0, 4 = "LINE"
        TEXT    0, 0, "Sending"
        PUTDATA 1
        STOREDATA 1
        SEND    ""
        WAITKEY
        END
)";

TEST(RunOutputs, AnOutputOnAFullDiskFailsTheRunWithItsName) {
  struct Case {
    std::vector<std::string> options;
    const char* message;
    ProcessSetting setting;
  };
  const Case cases[] = {
      {{"--screens", "/dev/full"}, "cannot write /dev/full", {}},
      {{"--fw-log", "/dev/full"}, "cannot write /dev/full", {}},
      {{"--serial-out", "/dev/full"}, "cannot write /dev/full", {}},
      {{"--trace", "/dev/full"}, "dcterm: cannot write the trace /dev/full: No space left on device", {}},
      // A file size limit stands for a disk that fills.
      {{"--program", "p.dcm", "--coverage", "p.info"}, "cannot write coverage p.info: File too large", {64}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.write_source(kSendsAndWaits);
    h.write_file("p.dcm", kSendsAndWaits);
    h.write_file("s", "ENTER\nENTER\n");
    std::vector<std::string> arguments = {"--disk", ".", "--script", "s"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessOutcome o = run_dcterm_process(h.disk, arguments, c.setting);
    EXPECT_EQ(o.status, 2) << c.options[0] << ": " << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.options[0] << ": " << o.err;
  }
}

// A file size limit stands for a disk that fills in the middle of a line.
TEST(RunOutputs, ATraceCutShortEndsOnItsLastWholeLine) {
  for (const unsigned long limit : {100ul, 150ul, 333ul}) {
    Harness h;
    h.write_file("p.dcm", kSendsAndWaits);
    h.write_file("s", "ENTER\nENTER\n");
    const ProcessOutcome o =
        run_dcterm_process(h.disk, {"--disk", ".", "--script", "s", "--trace", "t", "p.dcm"}, {limit});
    EXPECT_EQ(o.status, 2) << limit << ": " << o.err;
    EXPECT_NE(o.err.find("dcterm: cannot write the trace t: File too large"), std::string::npos) << o.err;
    const std::string trace = h.read_file("t");
    ASSERT_FALSE(trace.empty()) << limit;
    EXPECT_LE(trace.size(), limit);
    EXPECT_EQ(trace.back(), '\n') << limit << ":\n" << trace;
    EXPECT_EQ(trace.rfind("0 DATADEF", 0), 0u) << trace;
  }
}

}  // namespace

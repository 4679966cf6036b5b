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

}  // namespace

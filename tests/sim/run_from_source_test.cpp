// --program, failure messages and the checks of the disk, in real runs of
// the dcterm executable.
#include <gtest/gtest.h>

#include "language/assembler.h"
#include "support/harness.h"
#include "support/process.h"

namespace {

// Needs two ENTERs in a script: one for WAITKEY and one for the end of the program.
constexpr char kGreeting[] =
    "        TEXT    0, 0, \"From source\"\n"
    "        WAITKEY\n";

// The bar is the left edge of a row in the screens output, so the text must start in the first
// column.
bool shows(const std::string& screens, const std::string& row) { return screens.find("|" + row) != std::string::npos; }

TEST(RunFromSource, RunsSourceAndMacroBytesInsteadOfTheDisksMacro) {
  Harness h;
  // The disk gets a program with another text, so that a run which ignored --program would be
  // noticed by what it shows.
  h.write_source("        TEXT    0, 0, \"The disk's\"\n        WAITKEY\n");
  h.write_file("greeting.dcm", kGreeting);
  const language::Assembly assembly = language::assemble(kGreeting);
  h.write_file("greeting.bin", std::string(assembly.file.begin(), assembly.file.end()));
  h.write_file("s", "ENTER\nENTER\n");
  for (const char* program : {"greeting.dcm", "greeting.bin"}) {
    const ProcessOutcome o = run_dcterm_process(
        h.disk, {"--disk", h.disk, "--program", h.disk + "/" + program, "--script", h.disk + "/s", "--screens", "-"});
    // Expectations rather than assertions, so that the bytes are still tried when the source
    // fails.
    EXPECT_EQ(o.status, 0) << program << ": " << o.err;
    EXPECT_TRUE(shows(o.out, "From source")) << program << ":\n" << o.out;
    EXPECT_FALSE(shows(o.out, "The disk's")) << program;
    EXPECT_EQ(o.err, "") << program;
  }
}

TEST(RunFromSource, AnAssemblerErrorEndsTheRunWithStatusTwoBeforeItBegins) {
  Harness h;
  h.write_file("bad.dcm", "        TEXT    0, 0, \"fine\"\n        FROBNICATE 1\n");
  h.write_file("s", "ENTER\n");
  const ProcessOutcome o = run_dcterm_process(
      h.disk, {"--disk", h.disk, "--program", h.disk + "/bad.dcm", "--script", h.disk + "/s", "--screens", "-"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind(h.disk + "/bad.dcm:2:9: error: ", 0), 0u) << o.err;
}

TEST(RunFromSource, AFailedStoredataIsToldWithCommandSourceLineFileAndReason) {
  Harness h;
  h.write_file("store.dcm",
               "        DATADEF\n"
               "        FIELD   ALPHA, FORMAT_PAD, 3 = \"abc\"\n"
               "        PUTDATA 1\n"
               "        STOREDATA 1\n"
               "        WAITKEY\n");
  // DATA already at the file size limit: the next line cannot be written.
  constexpr unsigned long kLimit = 65536;
  // The same number serves as file size and as the process's limit, so the file can be read and
  // opened but not grow by a single byte.
  h.write_file("DATA", std::string(kLimit, 'x'));
  h.write_file("s", "ENTER\nENTER\n");
  const ProcessOutcome o = run_dcterm_process(
      h.disk, {"--disk", h.disk, "--program", h.disk + "/store.dcm", "--script", h.disk + "/s"}, {kLimit});
  // The failed STOREDATA is reported but does not end the run: the program goes on to WAITKEY and
  // its end, which take the two ENTERs.
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "dcterm: 12 STOREDATA (" + h.disk + "/store.dcm:4): cannot write DATA: File too large\n");
  // No part of the refused line may have been left in the file.
  EXPECT_EQ(h.read_file("DATA"), std::string(kLimit, 'x'));
}

TEST(RunFromSource, ADiskThatIsMissingOrNoDirectoryIsRefused) {
  Harness h;
  h.write_file("plain", "not a directory");
  h.write_file("s", "ENTER\n");
  const struct {
    std::string disk, message;
  } cases[] = {
      {h.disk + "/no/such/dir", "dcterm: disk directory " + h.disk + "/no/such/dir does not exist\n"},
      {h.disk + "/plain", "dcterm: disk " + h.disk + "/plain is not a directory\n"},
  };
  for (const auto& c : cases) {
    // The process still starts in the harness's own directory and finds its script there; only the
    // --disk option names the bad path.
    const ProcessOutcome o = run_dcterm_process(h.disk, {"--disk", c.disk, "--script", h.disk + "/s", "--screens", "-"});
    EXPECT_EQ(o.status, 2) << c.disk;
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(o.out, "") << c.disk;
  }
}

TEST(RunFromSource, TheAssemblersWarningsComeFirstAsDctoolAsmShowsThem) {
  Harness h;
  h.write_file("w.dcm", "spare:  TEXT    0, 0, \"From source\"\n        WAITKEY\n");
  h.write_file("s", "ENTER\nENTER\n");
  const std::string program = h.disk + "/w.dcm";
  const std::vector<std::string> run = {"--disk", h.disk, "--program", program, "--script", h.disk + "/s"};
  ProcessOutcome o = run_dcterm_process(h.disk, run);
  EXPECT_EQ(o.status, 0);
  // Exact comparison: the warning is all the run writes to standard error, and it leaves the
  // status at 0.
  EXPECT_EQ(o.err, program + ":1:1: warning: label 'spare' is never used: no GOTO or IF names it [-Wunused-label]\n");
  std::vector<std::string> quiet = run;
  quiet.push_back("-Wno-unused-label");
  o = run_dcterm_process(h.disk, quiet);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // Replaces the option added above instead of adding a second one, so the unknown name is the
  // only -W option of this run.
  quiet.back() = "-Wno-unused";
  o = run_dcterm_process(h.disk, quiet);
  EXPECT_EQ(o.status, 2);
  // Just the first line is compared; whatever follows it is left open.
  EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), "dcterm: -Wno-unused: no warning is named 'unused'\n");
}

TEST(RunFromSource, WarnsOfADiskWithoutMacroAndOfAMacroThatIsSourceText) {
  Harness h;
  // One ENTER is enough here, as the empty program has no WAITKEY and only its end takes a key.
  h.write_file("s", "ENTER\n");
  const std::vector<std::string> run = {"--disk", h.disk, "--script", h.disk + "/s"};
  ProcessOutcome o = run_dcterm_process(h.disk, run);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "dcterm: warning: no MACRO on the disk " + h.disk + " and no program bound: the empty program runs\n");
  // Source text is stored under the name MACRO as it stands, without being assembled. Only the
  // warning is checked for this run, not its status.
  h.write_file("MACRO", kGreeting);
  o = run_dcterm_process(h.disk, run);
  EXPECT_NE(o.err.find("dcterm: warning: MACRO on the disk looks like macro source text"), std::string::npos) << o.err;
  h.write_source(kGreeting);
  // The greeting now really runs and its WAITKEY takes a key of its own, so the script is
  // rewritten with a second ENTER.
  h.write_file("s", "ENTER\nENTER\n");
  o = run_dcterm_process(h.disk, run);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
}

}  // namespace

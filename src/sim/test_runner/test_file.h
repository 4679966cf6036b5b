#pragma once
// A .test file: header lines that say how to run it (program, disk fixture,
// clock, run options), then a script with its expectations.
//
//   program stock.dcm
//   disk fixture
//   clock 2024-03-07T14:05:09
//   ENTER
//   expect-row 0 Article:
#include <optional>
#include <string>
#include <vector>

struct TestFile {
  std::string path;
  std::string program;                 // resolved against the test's folder; empty: the disk's MACRO
  std::string disk;                    // fixture folder, resolved likewise; empty: an empty disk
  std::optional<double> timeout;       // seconds
  std::vector<std::string> arguments;  // run options for dcterm ("--clock", "...")
  std::string script;                  // the text with the header lines blanked, so lines keep their numbers
};

// Nothing, with error "FILE:LINE: message", when the file cannot be read or a
// header is malformed.
std::optional<TestFile> read_test_file(const std::string& path, std::string& error);
// The folder of a path ("." for a bare name).
std::string folder_of(const std::string& path);

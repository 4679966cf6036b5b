#pragma once
// Binding a program into a runtime executable: the stored program area is
// found by its signature, and the program bytes of a MACRO file replace the
// empty program there, so the executable runs that program whenever the disk
// holds no MACRO file.
#include <optional>
#include <string>

namespace dctool {

// The runtime image with the program bound in, or nothing with error set:
// an image without the signature or with it twice, or a program that does
// not fit the 4096 program bytes (the MACRO file's trailing 0xFF bytes past
// them are only its trailer and are dropped).
std::optional<std::string> bind_program(const std::string& runtime, const std::string& macro, std::string& error);

}  // namespace dctool

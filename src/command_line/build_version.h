#pragma once
// What the build was made of, filled in when the build is configured.
namespace command_line {

extern const char kProjectVersion[];
extern const char kBuildCommit[];  // "git describe --always --dirty", or "unknown"

}  // namespace command_line

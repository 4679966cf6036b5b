#pragma once
// Files the programs write whole (reports, tracefiles, updated tests): the
// text goes into a new file beside the target, made with O_EXCL so that no
// link planted under that name is written through, and takes the target's
// place in one rename once every byte is on the disk. A target that is a
// symbolic link stays one (its file is replaced); a file with other hard
// links is rewritten in place, so the links stay together; the mode is kept.
// A failure leaves the target as it was. "-" is standard output; the null
// device takes anything; a FIFO or other device is refused.
#include <string>
#include <string_view>

bool write_whole_file(const std::string& path, std::string_view text, std::string& error);
// Empty when path can take a whole file (as far as can be told before the
// text is there), else the one-line reason: a program checks its outputs
// before it runs rather than lose the run's report at the end.
std::string output_problem(const std::string& path);

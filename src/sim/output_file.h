#pragma once
// Files the programs write whole (reports, tracefiles, updated tests): the
// text goes into a new file beside the target, made with O_EXCL so that no
// link planted under that name is written through, and takes the target's
// place in one rename once every byte is on the disk. A target that is a
// symbolic link stays one (its file is replaced); a file with other hard
// links is rewritten in place, so the links stay together; the mode is kept.
// A failure leaves the target as it was. "-" is standard output.
#include <string>
#include <string_view>

bool write_whole_file(const std::string& path, std::string_view text, std::string& error);

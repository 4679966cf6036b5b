#pragma once
// A test's fixture disk, copied for its run entry by entry as it is: files
// with their bytes and mode, folders, symbolic links as links (the runtime
// refuses them, and so must the test), hard links kept together (the runtime
// never writes a file with a second link). A FIFO, socket or device is no
// file a disk holds: the copy is refused with its name, so that a test never
// passes where the runtime on the same folder would fail.
#include <string>

bool copy_disk(const std::string& from, const std::string& to, std::string& error);

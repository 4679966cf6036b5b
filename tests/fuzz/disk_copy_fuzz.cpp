// Fixture copying on a generated tree: files, folders, symbolic links, hard
// links and FIFOs. The copy either holds every entry as it is (bytes, mode,
// link targets, hard links together) or, for a tree with a FIFO, is refused
// naming one.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "sim/test_runner/disk_copy.h"

namespace fs = std::filesystem;

namespace {

// The folder is made on the first call and its path kept for the whole process. mkdtemp writes the
// final name over the X's, so the pattern must be a writable array.
const std::string& scratch() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/dcterm-fuzz-disk-copy-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return folder;
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::abort();
}

// Hands out the input piece by piece. Past the end, byte() gives 0 and bytes() gives what is left,
// so callers need no checks; at never exceeds size, which keeps size - at from wrapping.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string bytes(size_t n) {
    n = std::min(n, size - at);
    std::string text(reinterpret_cast<const char*>(data) + at, n);
    at += n;
    return text;
  }
  // One to three characters from a set of eight, so names often collide. The two reserved names
  // get an x: ".." becomes "..x".
  std::string name() {
    static const char kLetters[] = "abAB._-x";
    std::string name;
    for (int n = byte() % 3 + 1; n > 0; --n) name += kLetters[byte() % 8];
    return name == "." || name == ".." ? name + "x" : name;
  }
};

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the tree; true when it holds a FIFO.
bool build(Reader& r, const std::string& root) {
  // The root is in the list from the start, so the modulo below never divides by zero.
  std::vector<std::string> folders{root}, files;
  bool fifo = false;
  while (r.more()) {
    const std::string folder = folders[r.byte() % folders.size()];
    const std::string path = folder + "/" + r.name();
    struct stat st {};
    // lstat also sees a dangling symbolic link as taken. Without this skip, the ofstream below
    // could write through a link to a place outside the tree, or truncate a file that has several
    // names.
    if (lstat(path.c_str(), &st) == 0) continue;
    switch (r.byte() % 5) {
      case 0: {
        std::ofstream(path, std::ios::binary) << r.bytes(r.byte());
        // The owner's read bit is always set, so the file can be read back for comparison: a byte
        // of 0 gives mode 0400, 0377 gives 0777.
        chmod(path.c_str(), 0400 | (r.byte() & 0377));
        files.push_back(path);
        break;
      }
      case 1:
        // Counts the slashes after the root, so folders nest at most three deep: /a/b/c has three
        // and is made, /a/b/c/d has four and is not. Mode 0700 is kept so that entries can be
        // created inside.
        if (std::count(path.begin() + static_cast<long>(root.size()), path.end(), '/') < 4 &&
            mkdir(path.c_str(), 0700 | (r.byte() & 0077)) == 0)
          folders.push_back(path);
        break;
      // The target is up to 16 arbitrary bytes cut at the first NUL, so it may point nowhere; a
      // failed call simply adds no entry.
      case 2: (void)!symlink(r.bytes(r.byte() % 16 + 1).c_str(), path.c_str()); break;
      case 3:
        // The new name joins the list too, so one file can gather many names.
        if (!files.empty() && link(files[r.byte() % files.size()].c_str(), path.c_str()) == 0) files.push_back(path);
        break;
      // Keeps an earlier true when this mkfifo fails.
      case 4: fifo = mkfifo(path.c_str(), 0600) == 0 || fifo; break;
    }
  }
  return fifo;
}

// Checks every source entry against its copy, then compares the totals: with nothing missing,
// equal counts mean nothing was added. The iterators do not follow symbolic links to folders, so
// such a link is one entry.
void compare(const std::string& from, const std::string& to) {
  std::map<ino_t, ino_t> inodes;  // source file -> its copy
  size_t entries = 0;
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    ++entries;
    const std::string relative = it->path().string().substr(from.size());
    const std::string a = from + relative, b = to + relative;
    struct stat sa {}, sb {};
    if (lstat(a.c_str(), &sa) != 0 || lstat(b.c_str(), &sb) != 0) fail("missing in the copy: " + relative);
    if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT)) fail("another kind: " + relative);
    // The mode and content checks are skipped for a link, as its target need not exist.
    if (S_ISLNK(sa.st_mode)) {
      if (fs::read_symlink(a) != fs::read_symlink(b)) fail("another link target: " + relative);
      continue;
    }
    if ((sa.st_mode & 07777) != (sb.st_mode & 07777)) fail("another mode: " + relative);
    if (S_ISREG(sa.st_mode)) {
      if (text_of(a) != text_of(b)) fail("other bytes: " + relative);
      // The first name of a source file records the inode of its copy, and later names must match
      // it. If source inode 10 was copied to 50, a second name of 10 found at 51 is a split.
      const auto [at, first] = inodes.try_emplace(sa.st_ino, sb.st_ino);
      if (!first && at->second != sb.st_ino) fail("hard links split: " + relative);
      // Also catches separate files merged into one, since the copy would then have more links
      // than its source.
      if (sa.st_nlink != sb.st_nlink) fail("another link count: " + relative);
    }
  }
  size_t copied = 0;
  for (auto it = fs::recursive_directory_iterator(to); it != fs::recursive_directory_iterator(); ++it) ++copied;
  if (copied != entries) fail("entries added by the copy");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string from = scratch() + "/fixture", to = scratch() + "/disk";
  // Both trees are cleared before each input, as the scratch folder is shared by all of them.
  fs::remove_all(from);
  fs::remove_all(to);
  fs::create_directory(from);
  Reader reader{data, size};
  const bool fifo = build(reader, from);
  std::string error;
  const bool done = copy_disk(from, to, error);
  if (fifo) {
    // A refusal for some other reason also fails here, because the message must mention the FIFO.
    if (done || error.find(": a FIFO") == std::string::npos) fail("a FIFO copied or refused without its name: " + error);
  } else {
    if (!done) fail("refused: " + error);
    compare(from, to);
  }
  return 0;
}

// The collector's start on whatever an inbox holds: folders of any name,
// files named as transfers or not, hidden ones, rejected/, a folder's source
// file of any content. Every transfer file of a source's folder, and only
// those, is recorded once, under the name its folder's source file gives
// (when that is a file of 1 to 4096 bytes without control bytes) or else
// its folder's; a second start records nothing again.
//   input: entries, each: kind, folder, name and content, the three as a
//   length byte and that many bytes
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "collect/database.h"
#include "collect/inbox.h"
#include "collect/inbox_adoption.h"

namespace {

std::string inbox_dir;

void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "inbox_adoption_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

void remove_tree(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr;) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string inner = path + "/" + name;
    struct stat st {};
    if (lstat(inner.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remove_tree(inner), rmdir(inner.c_str());
    else unlink(inner.c_str());
  }
  if (dir != nullptr) closedir(dir);
}

// A name the file system takes: no '/' or NUL, not "." or "..", not empty.
std::string usable(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "x" + name;
  return name;
}

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  std::string piece() {
    if (at >= size) return "";
    const size_t n = std::min<size_t>(data[at], size - at - 1);
    ++at;
    std::string text(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return text;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/dcterm-fuzz-inbox-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  inbox_dir = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  remove_tree(inbox_dir);
  Reader in{data, size};
  std::map<std::string, std::string> files;    // relative path: content, of the transfer files expected
  std::map<std::string, std::string> sources;  // folder: what its source file holds
  for (int entries = 0; in.more() && entries < 8; ++entries) {
    const uint8_t kind = data[in.at++];
    const std::string folder = usable(in.piece());
    std::string name = in.piece();
    const std::string content = in.piece();
    const std::string path = inbox_dir + "/" + folder;
    mkdir(path.c_str(), 0755);
    switch (kind % 4) {
      case 0: name = "20261224T011500Z-" + std::to_string(100000 + name.size() * 7919 + entries); break;  // a transfer's name
      case 1: name = collect::kSourceFile; break;
      case 2: name = usable(name); break;                                                       // any name
      case 3: name = "20261224T011500Z-" + std::to_string(entries); mkdir((path + "/" + name).c_str(), 0755); continue;
    }
    struct stat st {};
    if (lstat((path + "/" + name).c_str(), &st) == 0) continue;  // the first entry of a path stands
    std::ofstream(path + "/" + name, std::ios::binary) << content;
    if (name == collect::kSourceFile) sources[folder] = content;
    else if (folder != collect::kRejectedFolder && folder[0] != '.' && name[0] != '.' &&
             collect::is_transfer_file_name(name))
      files[folder + "/" + name] = content;
  }

  std::string error;
  std::unique_ptr<collect::Database> database = collect::open_sqlite_database(":memory:", error);
  std::vector<std::string> notices;
  if (!database || !database->prepare({}, notices, error)) fail("cannot open", error);
  const collect::Inbox inbox(inbox_dir);
  if (!collect::adopt_unrecorded_files(inbox, *database, {}, error)) fail("adoption failed", error);
  const auto recorded = database->recorded_files(error);
  if (!recorded) fail("recorded_files", error);
  std::set<std::string> seen;
  for (const auto& [file, source] : *recorded) {
    if (files.count(file) == 0) fail("recorded what is no transfer file", file);
    if (!seen.insert(file).second) fail("recorded twice", file);
    const std::string folder = file.substr(0, file.find('/'));
    const auto named = sources.find(folder);
    const bool by_file = named != sources.end() && !named->second.empty() &&
                         named->second.size() <= collect::kSourceFileLimit &&
                         std::none_of(named->second.begin(), named->second.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (source != (by_file ? named->second : folder)) fail("the source of an adopted file", file + " as " + source);
  }
  if (seen.size() != files.size()) fail("a transfer file left out");
  if (!collect::adopt_unrecorded_files(inbox, *database, {}, error)) fail("second adoption failed", error);
  const auto again = database->recorded_files(error);
  if (!again || again->size() != recorded->size()) fail("a second start recorded again");
  return 0;
}

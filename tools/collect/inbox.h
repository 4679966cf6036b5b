#pragma once
// The inbox directory: every transfer as a file, verified ones in a folder
// per source, the others in rejected/. A file appears there only whole: it
// is written under a hidden name, forced to the disk and renamed in place,
// and the directory is forced after it. A hidden file that a killed run left
// is removed at the next start. Several threads may keep files at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace collect {

constexpr const char* kRejectedFolder = "rejected";
// The name of the source whose transfers a folder holds, as a file in it, for
// a run that finds transfers there unrecorded (taken when it is 1 to
// kSourceFileLimit bytes without control bytes).
constexpr const char* kSourceFile = ".source";
constexpr size_t kSourceFileLimit = 4096;

class Inbox {
 public:
  explicit Inbox(std::string directory) : directory_(std::move(directory)) {}
  ~Inbox();
  Inbox(const Inbox&) = delete;
  Inbox& operator=(const Inbox&) = delete;
  // Creates the directory when missing, takes it for this process (an flock
  // on DIR/.collect.lock, which names the process and holder while it runs:
  // a second collector on the same inbox is refused, naming the first) and
  // removes what killed runs left.
  bool prepare(std::string& error, const std::string& holder = "");
  // content as a new file in folder, named after stamp ("20261224T011500Z")
  // and a sequence number; the path relative to the inbox, or nothing with
  // the reason in error, no_room set when it lacks what may come back (space on
  // a full disk, a quota, descriptors). A folder made for it does not stay empty.
  // source, when given, goes into the folder's kSourceFile with its first file.
  std::optional<std::string> keep(const std::string& folder, const std::string& source, std::string_view content,
                                  const std::string& stamp, std::string& error, bool* no_room = nullptr);
  const std::string& directory() const { return directory_; }

 private:
  bool take(const std::string& holder, std::string& error);
  bool write_whole(const std::string& folder_path, std::string_view content, const std::string& name, bool numbered,
                   std::string& final_name, std::string& error);
  std::string directory_;
  int lock_fd_ = -1;
  std::atomic<uint64_t> sequence_{0};  // shared by the store threads
};

// Whether name is one that keep gives ("20261224T011500Z-000042"): only
// such files are taken for transfers when the inbox is looked through.
bool is_transfer_file_name(const std::string& name);

// A source's folder name: its letters, digits, '.', '-' and '_'; any other
// character becomes '_' ("/dev/ttyUSB3" gives "dev_ttyUSB3").
std::string folder_for_source(const std::string& source);

}  // namespace collect

/*
 * Compares the inbox with the database and records the files it lacks. The recorded paths are
 * loaded once, as a set to test against and as a map from folder to source; then each source
 * folder is walked, and a file with a transfer's name and an unknown path is read, rebuilt as a
 * ReceivedTransfer and recorded. What was not stored with the file is derived: the time from its
 * name, the source from its folder, size and checksum from its content. It relies on the inbox's
 * rule that a visible name means a whole file.
 */
#include "collect/inbox_adoption.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>

#include "collect/log.h"
#include "collect/transfer_store.h"
#include "host/file_access.h"
#include "host/wire_format.h"

namespace collect {

namespace {

// The source names of the folders, from the transfers recorded from them.
std::map<std::string, std::string> sources_of_folders(const std::vector<std::pair<std::string, std::string>>& files) {
  // The folder is the part before the first '/'. emplace keeps the first source met for a folder,
  // so later rows with another one change nothing.
  std::map<std::string, std::string> sources;
  for (const auto& [file, source] : files) sources.emplace(file.substr(0, file.find('/')), source);
  return sources;
}

// Hidden entries are left out, which keeps the source file and unfinished writes away from the
// caller. stat follows links, so a link counts as what it points to. A directory that cannot be
// opened gives an empty list.
std::vector<std::string> names_in(const std::string& path, bool folders) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr;) {
    struct stat st {};
    if (entry->d_name[0] == '.' || stat((path + "/" + entry->d_name).c_str(), &st) != 0) continue;
    if (folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) names.push_back(entry->d_name);
  }
  if (dir != nullptr) closedir(dir);
  return names;
}

// The moment in a transfer file's name ("20261224T011500Z-..."), when it was
// received; a name that is no moment the clock can hold gives now.
std::chrono::system_clock::time_point stamp_of(const std::string& name) {
  std::tm parts{};
  // The widths split the digits: "20261224T011500Z" reads as 2026, 12, 24, 1, 15, 0. The count of
  // 6 covers the numbers only, not the closing Z.
  const bool read = std::sscanf(name.c_str(), "%4d%2d%2dT%2d%2d%2dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                                &parts.tm_hour, &parts.tm_min, &parts.tm_sec) == 6;
  // Days are checked only up to 31; timegm carries a 31 February over into March. Second 60 allows
  // for a leap second.
  const bool moment = read && parts.tm_year >= 1970 && parts.tm_year <= 2199 && parts.tm_mon >= 1 &&
                      parts.tm_mon <= 12 && parts.tm_mday >= 1 && parts.tm_mday <= 31 && parts.tm_hour <= 23 &&
                      parts.tm_min <= 59 && parts.tm_sec <= 60;
  if (!moment) return std::chrono::system_clock::now();
  // tm counts years from 1900 and months from 0; timegm then reads the parts as UTC, whatever the
  // local zone.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return std::chrono::system_clock::from_time_t(timegm(&parts));
}

// The folder's source as its source file names it, else as the transfers
// recorded from it do, else the folder's own name.
std::string source_of_folder(const std::string& path, const std::string& folder,
                             const std::map<std::string, std::string>& recorded) {
  struct stat st {};
  const std::string file = path + "/" + kSourceFile;
  // lstat, so that a link in place of the source file is not followed; the size is checked before
  // anything is read.
  if (lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<size_t>(st.st_size) <= kSourceFileLimit) {
    const std::optional<std::string> named = host::read_file(file);
    // The collector writes a name there; a file with control bytes is someone else's.
    if (named && std::none_of(named->begin(), named->end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      return *named;
  }
  const auto found = recorded.find(folder);
  return found != recorded.end() ? found->second : folder;
}

}  // namespace

// Needs a prepared inbox. A file that cannot be read is passed over and, being still unrecorded,
// is met again by a later call; a database failure ends the whole walk.
bool adopt_unrecorded_files(const Inbox& inbox, Database& database, const std::vector<RecordLayout>& layouts,
                            std::string& error) {
  const auto recorded = database.recorded_files(error);
  if (!recorded) return false;
  std::set<std::string> known;
  for (const auto& entry : *recorded) known.insert(entry.first);
  const std::map<std::string, std::string> sources = sources_of_folders(*recorded);
  for (const std::string& folder : names_in(inbox.directory(), true)) {
    // Everything adopted below is marked Verified, which must not happen to refused transfers.
    if (folder == kRejectedFolder) continue;
    const std::string path = inbox.directory() + "/" + folder;
    // Looked up at the first file to adopt and kept for the rest of the folder, so folders with
    // nothing new cost no read.
    std::optional<std::string> source;
    for (const std::string& name : names_in(inbox.directory() + "/" + folder, false)) {
      const std::string file = folder + "/" + name;
      // known holds paths relative to the inbox, the form keep returns, so file must be built the
      // same way or recorded transfers would be adopted again.
      if (!is_transfer_file_name(name) || known.count(file) != 0) continue;
      const std::optional<std::string> content = host::read_file(inbox.directory() + "/" + file);
      if (!content) continue;
      ReceivedTransfer transfer;
      if (!source) source = source_of_folder(path, folder, sources);
      transfer.source = *source;
      transfer.content = *content;
      transfer.outcome.status = host::TransferStatus::Verified;
      transfer.outcome.bytes = content->size();
      // Computed from the file as it now is; no checksum from the sender is compared here.
      transfer.outcome.checksum = host::wire_checksum(*content);
      transfer.at = stamp_of(name);
      std::string summary;
      std::vector<std::string> misfits;
      const TransferRow row = transfer_row(transfer, file, layouts, summary, misfits);
      for (const std::string& misfit : misfits) log_warning(misfit);
      const std::optional<Recorded> done = database.record(row, error);
      if (!done) return false;
      log_recorded(summary + " (found in the inbox unrecorded)", *done, true);
    }
  }
  return true;
}

}  // namespace collect

#include "platform/disk.h"

#include <dirent.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kDeviceNames[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "COM1", "COM2", "COM3",
                                        "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1",
                                        "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

std::vector<std::string> split_components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The entry of directory that matches name regardless of case, if any.
std::optional<std::string> find_entry(const std::string& directory, const std::string& name) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = readdir(dir)) {
    if (name == entry->d_name) {
      found = name;
      break;
    }
    if (!found && strcasecmp(name.c_str(), entry->d_name) == 0) found = entry->d_name;
  }
  closedir(dir);
  return found;
}

bool is_symlink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool is_dos_device_name(const std::string& component) {
  std::string stem = component.substr(0, component.find('.'));
  for (const char* device : kDeviceNames) {
    if (strcasecmp(stem.c_str(), device) == 0) return true;
  }
  return false;
}

Disk::Disk(std::string directory) : directory_(directory.empty() ? "." : std::move(directory)) {}

std::optional<std::string> Disk::resolve(const char* dos_name) const {
  std::string name = dos_name;
  if (name.size() >= 2 && (name[0] == 'a' || name[0] == 'A') && name[1] == ':') name.erase(0, 2);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  // A leading backslash names the root of the disk.
  const std::vector<std::string> parts = split_components(name);
  if (parts.empty()) return std::nullopt;
  std::string path = directory_;
  for (const std::string& part : parts) {
    // Names beginning with a point are the runtime's own (and "." and "..").
    if (part[0] == '.' || part.size() > 255 || is_dos_device_name(part)) return std::nullopt;
    for (unsigned char c : part) {
      if (c < 32 || c == ':') return std::nullopt;
    }
    const std::optional<std::string> entry = find_entry(path, part);
    path += "/" + (entry ? *entry : part);
    // A link could lead out of the disk; the disk holds plain entries only.
    if (is_symlink(path)) return std::nullopt;
  }
  return path;
}

namespace {
constexpr char kNewFilePrefix[] = ".dcterm-new-";
}

std::optional<std::string> Disk::new_file_beside(const char* dos_name) const {
  std::optional<std::string> target = resolve(dos_name);
  if (!target) return std::nullopt;
  const size_t slash = target->rfind('/');
  return target->substr(0, slash + 1) + kNewFilePrefix + std::to_string(getpid()) + "-" +
         target->substr(slash + 1);
}

void Disk::remove_stale_new_files(const char* dos_name) const {
  const std::optional<std::string> target = resolve(dos_name);
  if (!target) return;
  const size_t slash = target->rfind('/');
  const std::string directory = target->substr(0, slash);
  const std::string name = target->substr(slash + 1);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string entry_name = entry->d_name;
    const size_t prefix = sizeof kNewFilePrefix - 1;
    if (entry_name.compare(0, prefix, kNewFilePrefix) != 0) continue;
    const size_t dash = entry_name.find('-', prefix);
    if (dash == std::string::npos || entry_name.substr(dash + 1) != name) continue;
    const long pid = std::strtol(entry_name.substr(prefix, dash - prefix).c_str(), nullptr, 10);
    if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      unlink((directory + "/" + entry_name).c_str());
  }
  closedir(dir);
}

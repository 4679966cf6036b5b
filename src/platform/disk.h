#pragma once
// Drive A: as a directory of the host. DOS names from macro programs are
// resolved here: case-insensitive, "A:" and backslashes accepted, and a name
// that would leave the directory is refused like a missing file.
#include <cstdint>
#include <optional>
#include <string>

class Disk {
 public:
  explicit Disk(std::string directory = ".");

  const std::string& directory() const { return directory_; }
  // The host path of a DOS name, or nothing when the name is refused. An
  // existing entry is matched regardless of case; a new one keeps the case
  // written.
  std::optional<std::string> resolve(const char* dos_name) const;
  // The host path of a new file beside target that no DOS name reaches.
  std::optional<std::string> new_file_beside(const char* dos_name) const;
  // Removes the new files beside target that a killed run left behind (their
  // process is gone), so an interrupted reception leaves no debris for long.
  void remove_stale_new_files(const char* dos_name) const;

 private:
  std::string directory_;
};

// True for a name component that DOS reserves for a device (CON, NUL, COM1, ...).
bool is_dos_device_name(const std::string& component);

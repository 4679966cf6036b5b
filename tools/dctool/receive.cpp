// dctool receive: what the terminal's SEND transmits, into a file, once its
// checksum is verified.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

#include "host/number_argument.h"
#include "dctool/standard_streams.h"
#include "dctool/subcommand_line.h"
#include "dctool/transfer_arguments.h"
#include "host/transfer_line.h"
#include "host/transfer_reader.h"
#include "host/wire_format.h"

namespace dctool {

namespace {

enum Id { kTimeout };
constexpr command_line::OptionRow kOptions[] = {
    kLineRow,
    kBaudRow,
    {kTimeout, "timeout", 't', "SECONDS",
     "give up when no byte has come for this long, before the first byte or between two (default 60; 0 waits for "
     "ever)"},
};

constexpr SubcommandLine kLine = {
    "receive", "dctool receive FILE --line PATH [--baud N] [--timeout SECONDS]",
    "Receives one transfer of the terminal's SEND over the serial line PATH: the\n"
    "bytes, then STX, the checksum in decimal and STX. FILE is written only when\n"
    "the checksum matches, and then replaces an existing FILE in one rename; on\n"
    "any failure an existing FILE stays as it was. FILE - writes the content to\n"
    "standard output once its checksum matched.\n",
    kOptions,
    "Exit status: 0 received, checksum verified, FILE written; 1 the checksum did\n"
    "not match; 2 wrong arguments; 3 timed out or the line closed; 4 the line cannot\n"
    "be opened or FILE cannot be written.\n"};

constexpr int kDefaultTimeoutSeconds = 60;
constexpr int kPollMs = 100;

struct ReceiveOptions : TransferArguments {
  int timeout_seconds = kDefaultTimeoutSeconds;
};

std::optional<int> parse_seconds(const std::string& text) {
  const std::optional<long> seconds = host::parse_number_argument(text, 0, 86400 * 365);
  if (!seconds) return std::nullopt;
  return static_cast<int>(*seconds);
}

// Returns the exit status when the arguments end the run (help or a mistake).
std::optional<int> parse_options(const Arguments& arguments, ReceiveOptions& options) {
  command_line::CommandLine line;
  if (std::optional<int> status = read_subcommand_line(kLine, arguments, line)) return status;
  std::string error;
  for (const command_line::GivenOption& given : line.options) {
    if (given.option->id == kTimeout) {
      const std::optional<int> seconds = parse_seconds(given.value);
      if (!seconds) return usage_mistake(kLine, given.written + " needs a number of seconds, not " + given.value);
      options.timeout_seconds = *seconds;
    } else if (!take_transfer_option(given, options, error)) {
      return usage_mistake(kLine, error);
    }
  }
  if (const auto missing = take_transfer_operands(line, options)) return usage_mistake(kLine, *missing);
  return std::nullopt;
}

constexpr char kNewFileMark[] = ".dctool-";

// Removes the new files that killed receptions left in directory, whatever
// their target: a file whose process is gone and whose lock nobody holds.
void remove_stale_new_files(const std::string& directory) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    const char* mark = name[0] == '.' ? std::strstr(name, kNewFileMark) : nullptr;
    if (mark == nullptr) continue;
    char* end = nullptr;
    const long pid = std::strtol(mark + sizeof kNewFileMark - 1, &end, 10);
    if (pid <= 0 || *end != 0 || pid == getpid()) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const int fd = openat(dirfd(dir), name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(dirfd(dir), name, 0);
    close(fd);
  }
  closedir(dir);
}

// A hidden file beside the target takes the content as it arrives and
// replaces the target in one rename once the checksum matched: a reader of
// the target sees the old file or the new one, whole. Otherwise it is
// removed, also when a signal ends dctool. For standard output ("-") the
// content waits in an unnamed temporary file and is copied out at the commit.
class NewFile {
 public:
  explicit NewFile(const std::string& target) : target_(target) {
    if (target == "-") {
      held_ = std::tmpfile();
      fd_ = held_ != nullptr ? fileno(held_) : -1;
      return;
    }
    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    path_ = directory + "." + name + kNewFileMark + std::to_string(getpid());
    if (path_.size() >= sizeof removed_on_signal) return;
    remove_stale_new_files(directory);
    // The handlers come first: a signal the moment the file exists removes it.
    std::memcpy(removed_on_signal, path_.c_str(), path_.size() + 1);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, remove_and_end);
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      removed_on_signal[0] = 0;  // never unlink a file of that name that is not ours
      return;
    }
    // Held until the rename: other receptions leave a file in use alone.
    flock(fd_, LOCK_EX | LOCK_NB);
  }
  ~NewFile() {
    if (held_ != nullptr) std::fclose(held_);
    else if (fd_ >= 0) close(fd_);
    if (!committed_ && !path_.empty()) unlink(path_.c_str());
    removed_on_signal[0] = 0;
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  void append(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size() && !failed_;) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      else if (n < 0 && errno != EINTR) failed_ = true;
    }
    written_ += bytes.size();
    // The disk starts on what came so far, so that the fsync of the commit
    // finds little left to do.
    if (held_ == nullptr && written_ - started_ >= kWritebackStep) {
      sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
  }
  bool commit() {
    if (held_ != nullptr) return committed_ = !failed_ && copy_to_standard_output();
    const bool written = !failed_ && fsync(fd_) == 0;
    committed_ = written && rename(path_.c_str(), target_.c_str()) == 0;
    close(fd_);  // after fsync and rename, a failing close loses nothing
    fd_ = -1;
    return committed_;
  }

 private:
  static void remove_and_end(int signal) {
    if (removed_on_signal[0] != 0) unlink(removed_on_signal);
    _exit(128 + signal);
  }
  static inline char removed_on_signal[4096] = {};

  bool copy_to_standard_output() {
    char block[65536];
    if (lseek(fd_, 0, SEEK_SET) != 0) return false;
    for (;;) {
      const ssize_t n = read(fd_, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n == 0;
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(1, block + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += w;
      }
    }
  }

  static constexpr uint64_t kWritebackStep = 1 << 20;

  std::string target_;
  std::string path_;
  std::FILE* held_ = nullptr;  // the temporary file of standard output
  int fd_ = -1;
  uint64_t written_ = 0;
  uint64_t started_ = 0;  // bytes whose writeback was started
  bool failed_ = false;
  bool committed_ = false;
};

// The content of the one transfer goes into the file as it comes.
class FileSink : public host::TransferSink {
 public:
  explicit FileSink(NewFile& file) : file_(file) {}
  void content(std::string_view bytes) override { file_.append(std::string(bytes)); }
  void finished(const host::TransferOutcome& outcome) override { outcome_ = outcome; }
  const std::optional<host::TransferOutcome>& outcome() const { return outcome_; }

 private:
  NewFile& file_;
  std::optional<host::TransferOutcome> outcome_;
};

bool line_closed(FdSerialLine& line) {
  auto* connection = dynamic_cast<TcpLine*>(&line);
  return connection != nullptr && connection->peer_closed();
}

// Reads until the transfer ended (broken off when the line stayed silent too
// long or closed); nothing when that happened before it began.
std::optional<host::TransferOutcome> receive_transfer(FdSerialLine& line, int timeout_seconds, NewFile& file) {
  using Clock = std::chrono::steady_clock;
  FileSink sink(file);
  host::TransferReader reader(sink);
  std::vector<uint8_t> block(FdSerialLine::kBlockSize);
  Clock::time_point last_byte = Clock::now();
  while (!sink.outcome()) {
    const size_t n = line.read_some(block.data(), block.size(), kPollMs);
    if (n > 0) {
      reader.feed(block.data(), n);
      last_byte = Clock::now();
    } else if (line_closed(line) ||
               (timeout_seconds > 0 && Clock::now() - last_byte >= std::chrono::seconds(timeout_seconds))) {
      reader.break_off();
      break;
    }
  }
  return sink.outcome();
}

}  // namespace

int receive_command(const Arguments& arguments) {
  ReceiveOptions options;
  if (std::optional<int> status = parse_options(arguments, options)) return *status;
  std::string error;
  std::unique_ptr<FdSerialLine> line = host::open_transfer_line(options.line, options.baud, error);
  if (!line) {
    std::cerr << "dctool receive: " << error << "\n";
    return 4;
  }
  NewFile file(options.file);
  const std::string name = output_name(options.file);
  const std::string untouched = options.file == "-" ? "nothing written to standard output" : name + " left as it was";
  if (!file.is_open()) {
    std::cerr << "dctool receive: cannot write beside " << name << " (" << std::strerror(errno) << ")\n";
    return 4;
  }
  const std::optional<host::TransferOutcome> outcome = receive_transfer(*line, options.timeout_seconds, file);
  if (!outcome || outcome->status == host::TransferStatus::Incomplete) {
    if (line_closed(*line)) std::cerr << "dctool receive: the line closed";
    else std::cerr << "dctool receive: timed out after " << options.timeout_seconds << " seconds without a byte";
    if (outcome) std::cerr << ", " << outcome->bytes << " bytes into the transfer";
    std::cerr << "; " << untouched << "\n";
    return 3;
  }
  if (outcome->status == host::TransferStatus::ChecksumMismatch) {
    std::cerr << "dctool receive: checksum mismatch: the trailer says '" << outcome->checksum_text
              << "', the content sums to " << outcome->checksum << "; " << untouched << "\n";
    return 1;
  }
  if (!file.commit()) {
    std::cerr << "dctool receive: cannot write " << name << " (" << std::strerror(errno) << ")\n";
    return 4;
  }
  std::cerr << "dctool receive: " << name << ": " << outcome->bytes << " bytes, checksum "
            << outcome->checksum << " verified\n";
  return 0;
}

}  // namespace dctool

#pragma once
// The dcterm executable run as its own process, for what only a real process
// shows: exit statuses, stderr, signals, resource limits, files left behind.
#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessOutcome {
  int status = -1;  // exit status; 128 + N when signal N ended it
  std::string out, err;
  long peak_kib = 0;  // the most memory it held at once (resident)
};

struct ProcessSetting {
  unsigned long file_limit = 0;  // bytes a file may grow to (0: no limit); SIGXFSZ ignored
};

// Runs dcterm with arguments in directory, its working directory (outputs
// kept in its .out and .err).
ProcessOutcome run_dcterm_process(const std::string& directory, const std::vector<std::string>& arguments,
                                  ProcessSetting setting = {});

class DctermProcess {
 public:
  DctermProcess(const std::string& directory, const std::vector<std::string>& arguments);
  ~DctermProcess();
  // Sends the signal and waits for the end.
  ProcessOutcome stop(int signal_number);

 private:
  std::string directory_;
  pid_t pid_ = -1;
};

std::string file_text(const std::string& path);

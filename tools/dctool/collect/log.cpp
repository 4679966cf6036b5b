/*
 * Both log functions join prefix, text and line feed first, then write and flush the result under
 * one mutex that stdout and stderr share.
 */
#include "collect/log.h"

#include <cstdio>
#include <mutex>

namespace dctool::collect {

namespace {

std::mutex log_mutex;

void write_line(FILE* out, const std::string& text) {
  const std::string line = "collect: " + text + "\n";
  const std::lock_guard<std::mutex> lock(log_mutex);
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace

void log_transfer(const std::string& text) { write_line(stdout, text); }
void log_error(const std::string& text) { write_line(stderr, text); }

}  // namespace dctool::collect

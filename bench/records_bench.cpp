// LOOKUPV and FIND on generated record files, against the plain reads they
// are held to: FIND of an absent key against one sequential pass of 64 KiB
// read() calls over the same file, LOOKUPV against the very probes it makes,
// timed as bare positioned reads of one record each on an open file. Both
// handlers run as the interpreter runs them, on a simulated terminal whose
// disk is a scratch directory; the files stay in the page cache, so the
// figures are the cost of the reads and the work per record, not of the
// disk. Each figure is printed beside its baseline and the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/handlers.h"
#include "core/program_area.h"
#include "core/state.h"
#include "platform/terminal.h"
#include "records/record_file.h"
#include "records/record_line.h"
#include "records/search.h"
#include "records/tables.h"

namespace {

constexpr int32_t kFindRecords = 1000000;
constexpr int32_t kLookupRecords = 1000000;
constexpr uint8_t kCodeWidth = 30;
constexpr uint8_t kNumberWidth = 8;
constexpr int kRecordLength = kCodeWidth + kNumberWidth + 2;  // 40 bytes with CR LF

std::string code_of(int32_t n) {
  char code[48];
  std::snprintf(code, sizeof code, "K%09d%-20s", n, "");
  return std::string(code, kCodeWidth);
}

std::string record_of(int32_t n, int32_t number) {
  char record[kRecordLength + 1];
  std::snprintf(record, sizeof record, "%s%8d\r\n", code_of(n).c_str(), number);
  return record;
}

// The scratch disk with both files, the terminal over it and table 1 laid
// out as the records are: a code of 30 characters and a number of 8 digits.
class RecordDisk {
 public:
  RecordDisk() : directory_(make_directory()), terminal_({0, 0, 0}, Disk(directory_)) {
    // FIND's file in no order (every 7919th code); LOOKUPV's sorted by code.
    const auto find_record = [](int32_t i) { return record_of(int32_t(int64_t{i} * 7919 % kFindRecords), i); };
    write("FIND1M", kFindRecords, find_record);
    write_by_records("FIND1M.40", kFindRecords, find_record);
    write("SORTED1M", kLookupRecords, [](int32_t i) { return record_of(i * 2, i); });
    install_terminal(&terminal_);
    reset_runtime_state();
    RecordTable& table = Tables[0];
    table.field_count = 2;
    table.record_length = kRecordLength;
    table.fields[0] = FieldDef{'A', 0x03, uint8_t{kCodeWidth}, 0, 0, {}};
    table.fields[1] = FieldDef{'N', 0x01, uint8_t{kNumberWidth}, int8_t{kNumberWidth}, 0, {}};
    DefinedTables = 1;
  }
  ~RecordDisk() {
    install_terminal(nullptr);
    const std::string command = "rm -rf '" + directory_ + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", directory_.c_str());
  }

  std::string path(const char* name) const { return directory_ + "/" + name; }

 private:
  static std::string make_directory() {
    char pattern[] = "/tmp/dcterm-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) std::abort();
    return dir;
  }
  // The whole file in one write(): the page cache holds it in large folios,
  // which a read pass goes through fastest.
  template <typename Record>
  void write(const char* name, int32_t count, Record record) const {
    std::string bytes;
    for (int32_t i = 0; i < count; ++i) bytes += record(i);
    const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(fd);
  }
  // The same a record at a time, as a program's STOREDATA writes it (small folios).
  template <typename Record>
  void write_by_records(const char* name, int32_t count, Record record) const {
    const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int32_t i = 0; i < count && fd >= 0; ++i) {
      const std::string line = record(i);
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
    }
    ::close(fd);
  }

  std::string directory_;
  Terminal terminal_;
};

RecordDisk& disk() {
  static RecordDisk instance;
  return instance;
}

// Puts a search command into the program, pc on its first operand, as the
// interpreter leaves it for the handler.
void load_search(uint8_t opcode, const std::string& key, const char* file, uint8_t field) {
  std::vector<uint8_t> bytes{opcode};
  bytes.insert(bytes.end(), key.begin(), key.end());
  bytes.push_back(0);
  bytes.insert(bytes.end(), file, file + std::strlen(file) + 1);
  bytes.push_back(1);
  bytes.push_back(field);
  std::memcpy(ProgramImage.program, bytes.data(), bytes.size());
  pc = 1;
}

void run_search(uint8_t opcode) {
  if (opcode == 13) {
    handle_lookupv();
  } else {
    handle_find();
  }
}

void run_search(uint8_t opcode, const std::string& key, const char* file, uint8_t field) {
  load_search(opcode, key, file, field);
  run_search(opcode);
}

template <typename Work>
double mean_seconds(int repetitions, Work work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repetitions; ++i) work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / repetitions;
}

// One sequential pass of 64 KiB read() calls.
long read_pass(const std::string& path) {
  static char block[65536];
  const int fd = ::open(path.c_str(), O_RDONLY);
  long sum = 0;
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) sum += block[n - 1];
  ::close(fd);
  return sum;
}

// Each FIND is followed by a read pass over the same file, timed apart, so
// that both meet the same load of the machine; then by a read pass over the
// same bytes written a record at a time, reported beside it. The search ends
// with result (255: a miss) after reading records.
void find_in_pass(benchmark::State& state, uint8_t field, const std::string& key, uint8_t result, int32_t records) {
  RecordDisk& d = disk();
  const std::string path = d.path("FIND1M");
  const std::string by_records = d.path("FIND1M.40");
  double find = 0;
  double pass = 0;
  double pass_by_records = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run_search(14, key, "FIND1M", field);
    const auto found = std::chrono::steady_clock::now();
    state.PauseTiming();
    if (ResultCode != result || SearchRecordsRead != uint32_t(records)) state.SkipWithError("not the search meant");
    pass += mean_seconds(1, [&] { benchmark::DoNotOptimize(read_pass(path)); });
    pass_by_records += mean_seconds(1, [&] { benchmark::DoNotOptimize(read_pass(by_records)); });
    find += std::chrono::duration<double>(found - start).count();
    state.ResumeTiming();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["records_read"] = SearchRecordsRead;
  state.counters["find_ms"] = find / iterations * 1e3;
  state.counters["read_pass_ms"] = pass / iterations * 1e3;
  state.counters["read_pass_by_records_ms"] = pass_by_records / iterations * 1e3;
  state.counters["ratio"] = find / pass;
}

void BM_FindAbsentCode(benchmark::State& state) { find_in_pass(state, 1, code_of(999999999), 255, kFindRecords); }
BENCHMARK(BM_FindAbsentCode)->Unit(benchmark::kMillisecond);

void BM_FindAbsentNumber(benchmark::State& state) { find_in_pass(state, 2, "99999999", 255, kFindRecords); }
BENCHMARK(BM_FindAbsentNumber)->Unit(benchmark::kMillisecond);

// A key with as many digits as the values: nearly every record has enough
// digits, and many hold the key's "999"; found in record 999,000, the last but 1,000.
void BM_FindNumberAsLongAsTheValues(benchmark::State& state) { find_in_pass(state, 2, "999000", 0, 999001); }
BENCHMARK(BM_FindNumberAsLongAsTheValues)->Unit(benchmark::kMillisecond);

// The records bisection reads for the code 2 * k + odd in SORTED1M (record i
// holds code 2 * i), the read after a miss included.
std::vector<int32_t> probes_of(int32_t k, bool odd) {
  std::vector<int32_t> probes;
  int32_t lo = 0, hi = kLookupRecords - 1;
  const int64_t key = int64_t{k} * 2 + (odd ? 1 : 0);
  while (lo <= hi) {
    const int32_t index = (lo + hi) / 2;
    probes.push_back(index);
    const int64_t code = int64_t{index} * 2;
    if (code == key) return probes;
    if (code < key) lo = index + 1;
    else hi = index - 1;
  }
  if (lo < kLookupRecords) probes.push_back(lo + 1);
  return probes;
}

// The probes as bare positioned reads of one record each on an open file.
double bare_probes(int fd, const std::vector<int32_t>& probes) {
  char record[kRecordLength];
  return mean_seconds(1, [&] {
    for (int32_t index : probes)
      benchmark::DoNotOptimize(::pread(fd, record, kRecordLength, static_cast<off_t>(index) * kRecordLength));
  });
}

// Each LOOKUPV is timed beside its probes as bare positioned reads, the one
// or the other first by turns, so that neither always finds the pages the
// other has just brought into the processor's caches.
void lookup(benchmark::State& state, bool hits) {
  RecordDisk& d = disk();
  const int fd = ::open(d.path("SORTED1M").c_str(), O_RDONLY);
  // Keys spread over the file: even codes are there, odd ones fall between.
  std::vector<int32_t> ks;
  for (int32_t k = 0; k < 997; ++k) ks.push_back(int32_t(int64_t{k} * 2003 % kLookupRecords));
  uint32_t most = 0;
  size_t next = 0;
  bool probes_first = false;
  double search = 0;
  double reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<int32_t> probes = probes_of(ks[next], !hits);
    load_search(13, code_of(ks[next] * 2 + (hits ? 0 : 1)), "SORTED1M", 1);
    next = (next + 1) % ks.size();
    probes_first = !probes_first;
    if (probes_first) reads += bare_probes(fd, probes);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    run_search(13);
    const auto found = std::chrono::steady_clock::now();
    state.PauseTiming();
    if ((ResultCode == 0) != hits || SearchRecordsRead != probes.size()) state.SkipWithError("unexpected search");
    if (SearchRecordsRead > most) most = SearchRecordsRead;
    if (!probes_first) reads += bare_probes(fd, probes);
    search += std::chrono::duration<double>(found - start).count();
    state.ResumeTiming();
  }
  ::close(fd);
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["most_records_read"] = most;
  state.counters["lookupv_us"] = search / iterations * 1e6;
  state.counters["bare_probes_us"] = reads / iterations * 1e6;
  state.counters["ratio"] = search / reads;
}

void BM_LookupvHit(benchmark::State& state) { lookup(state, true); }
BENCHMARK(BM_LookupvHit)->Unit(benchmark::kMicrosecond);

void BM_LookupvMiss(benchmark::State& state) { lookup(state, false); }
BENCHMARK(BM_LookupvMiss)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

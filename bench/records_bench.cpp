// LOOKUPV and FIND on generated record files, against the plain reads they
// are held to: FIND of an absent key against one sequential stdio pass over
// the same records, LOOKUPV against twice as many positioned reads on an
// open file as bisection may read records. Both handlers run as the
// interpreter runs them, on a simulated terminal whose disk is a scratch
// directory; the files stay in the page cache, so the figures are the cost
// of the reads and the work per record, not of the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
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

constexpr int32_t kFindRecords = 100000;
constexpr int32_t kLookupRecords = 1000000;
constexpr uint8_t kCodeWidth = 30;
constexpr uint8_t kNumberWidth = 8;
constexpr int kRecordLength = kCodeWidth + kNumberWidth + 2;  // 40 bytes with CR LF

std::string code_of(int32_t n) {
  char code[kCodeWidth + 1];
  std::snprintf(code, sizeof code, "K%09d%-20s", n, "");
  return code;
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
    write("FIND100K", kFindRecords, [](int32_t i) { return record_of(int32_t(int64_t{i} * 7919 % kFindRecords), i); });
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
  template <typename Record>
  void write(const char* name, int32_t count, Record record) const {
    FILE* f = std::fopen(path(name).c_str(), "wb");
    for (int32_t i = 0; i < count; ++i) std::fputs(record(i).c_str(), f);
    std::fclose(f);
  }

  std::string directory_;
  Terminal terminal_;
};

RecordDisk& disk() {
  static RecordDisk instance;
  return instance;
}

// Puts a search command into the program and runs its handler as the
// interpreter would, pc on the first operand.
void run_search(uint8_t opcode, const std::string& key, const char* file, uint8_t field) {
  std::vector<uint8_t> bytes{opcode};
  bytes.insert(bytes.end(), key.begin(), key.end());
  bytes.push_back(0);
  bytes.insert(bytes.end(), file, file + std::strlen(file) + 1);
  bytes.push_back(1);
  bytes.push_back(field);
  std::memcpy(ProgramImage.program, bytes.data(), bytes.size());
  pc = 1;
  if (opcode == 13) {
    handle_lookupv();
  } else {
    handle_find();
  }
}

template <typename Work>
double mean_seconds(int repetitions, Work work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repetitions; ++i) work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / repetitions;
}

// One sequential buffered pass with stdio, record by record.
long stdio_pass(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  char record[kRecordLength];
  long sum = 0;
  while (std::fread(record, kRecordLength, 1, f) == 1) sum += record[kCodeWidth - 1];
  std::fclose(f);
  return sum;
}

// Each FIND is followed by a stdio pass over the same file, timed apart, so
// that both meet the same load of the machine.
void find_absent(benchmark::State& state, uint8_t field, const std::string& key) {
  RecordDisk& d = disk();
  const std::string path = d.path("FIND100K");
  double find = 0;
  double pass = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run_search(14, key, "FIND100K", field);
    const auto found = std::chrono::steady_clock::now();
    state.PauseTiming();
    if (ResultCode != 255 || SearchRecordsRead != uint32_t(kFindRecords)) state.SkipWithError("not a full miss");
    pass += mean_seconds(1, [&] { benchmark::DoNotOptimize(stdio_pass(path)); });
    find += std::chrono::duration<double>(found - start).count();
    state.ResumeTiming();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["records_read"] = SearchRecordsRead;
  state.counters["stdio_pass_ms"] = pass / iterations * 1e3;
  state.counters["times_stdio_pass"] = find / pass;
}

void BM_FindAbsentCode(benchmark::State& state) { find_absent(state, 1, code_of(999999999)); }
BENCHMARK(BM_FindAbsentCode)->Unit(benchmark::kMillisecond);

void BM_FindAbsentNumber(benchmark::State& state) { find_absent(state, 2, "99999999"); }
BENCHMARK(BM_FindAbsentNumber)->Unit(benchmark::kMillisecond);

// What the record primitives cost when every record opens and closes the file.
void BM_FindOpeningTheFileForEveryRecord(benchmark::State& state) {
  disk();
  RecordTable& table = Tables[0];
  const std::string key = code_of(999999999);
  for (auto _ : state) {
    select_record_file("FIND100K");
    for (int32_t i = 0; i < kFindRecords; ++i) {
      read_record(table.record_line, i, kRecordLength);
      parse_record_field(table, 0, 0);
      if (std::strcmp(table.fields[0].value, key.c_str()) == 0) break;
    }
  }
}
BENCHMARK(BM_FindOpeningTheFileForEveryRecord)->Unit(benchmark::kMillisecond)->Iterations(2);

// Positioned reads of single records on an open file, spread over it.
double positioned_reads(int fd, int reads) {
  static uint64_t place = 1;
  char record[kRecordLength];
  return mean_seconds(1, [&] {
    for (int i = 0; i < reads; ++i) {
      place = (place * 2654435761u + 12345) % kLookupRecords;
      benchmark::DoNotOptimize(::pread(fd, record, kRecordLength, static_cast<off_t>(place) * kRecordLength));
    }
  });
}

// Each LOOKUPV is followed by twice as many positioned reads on an open file
// as bisection may read records, timed apart.
void lookup(benchmark::State& state, bool hits) {
  RecordDisk& d = disk();
  const int bound = static_cast<int>(std::floor(std::log2(double{kLookupRecords}))) + 1;
  const int fd = ::open(d.path("SORTED1M").c_str(), O_RDONLY);
  // Keys spread over the file: even codes are there, odd ones fall between.
  std::vector<std::string> keys;
  for (int32_t k = 0; k < 997; ++k) keys.push_back(code_of(int32_t(int64_t{k} * 2003 % kLookupRecords) * 2 + (hits ? 0 : 1)));
  uint32_t most = 0;
  size_t next = 0;
  double search = 0;
  double reads = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run_search(13, keys[next], "SORTED1M", 1);
    const auto found = std::chrono::steady_clock::now();
    state.PauseTiming();
    next = (next + 1) % keys.size();
    if ((ResultCode == 0) != hits) state.SkipWithError("unexpected result");
    if (SearchRecordsRead > most) most = SearchRecordsRead;
    reads += positioned_reads(fd, 2 * bound);
    search += std::chrono::duration<double>(found - start).count();
    state.ResumeTiming();
  }
  ::close(fd);
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["most_records_read"] = most;
  state.counters["read_bound"] = bound;
  state.counters["positioned_reads_us"] = reads / iterations * 1e6;
  state.counters["times_2x_bound_reads"] = search / reads;
}

void BM_LookupvHit(benchmark::State& state) { lookup(state, true); }
BENCHMARK(BM_LookupvHit)->Unit(benchmark::kMicrosecond);

void BM_LookupvMiss(benchmark::State& state) { lookup(state, false); }
BENCHMARK(BM_LookupvMiss)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

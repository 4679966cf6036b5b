#pragma once
// Where a whole transfer goes: into the inbox first (a file that is whole or
// absent), then into the database in one transaction, then one log line.
// The store runs on a thread of its own, so that no source waits for the
// disk or the database; a database that fails is tried again every few
// seconds with the transfers kept in the inbox meanwhile, in their order.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collect/database.h"
#include "collect/inbox.h"
#include "collect/memory_budget.h"
#include "collect/record_layout.h"
#include "collect/reject_budget.h"
#include "collect/reply.h"
#include "collect/reply_line.h"
#include "host/transfer_reader.h"

namespace collect {

struct ReceivedTransfer {
  std::string source;
  std::string content;
  host::TransferOutcome outcome;
  std::string why_incomplete;  // for a broken-off transfer: what broke it off
  std::chrono::system_clock::time_point at;
  std::shared_ptr<ReplyLine> reply_to;  // the way back, when replies are sent
  MemoryShare share;             // the content's bytes in the collector's budget
  uint64_t connection = 0;       // the connection to confirm to; 0: none
};

// "20261224T011500Z" for file names (for_file) or "2026-12-24T01:15:00.123Z".
std::string utc_text(std::chrono::system_clock::time_point at, bool for_file);
std::string sha256_hex(std::string_view content);

// What the sender of a transfer is told, when it asked (see --confirm):
// its connection and one line.
using Confirm = std::function<void(uint64_t connection, const std::string& line)>;

// The row of a transfer kept in the inbox as file, with its lines and
// records cut by the layouts; summary gets the log line (without the
// transfer number), misfits the lines for the error log about the first
// lines that fit no layout.
TransferRow transfer_row(const ReceivedTransfer& transfer, const std::string& file,
                         const std::vector<RecordLayout>& layouts, std::string& summary,
                         std::vector<std::string>& misfits);
// Logs the line of a transfer recorded.
void log_recorded(const std::string& summary, const Recorded& recorded, bool verified);

// One store thread: its own database connection, its queue, and the
// transfers kept in the inbox but not yet recorded, in their order. A
// verified transfer the inbox has no room for (a full disk, a quota) is held
// in memory, within half the memory budget, and kept once there is room
// again; the transfers of its sources after it wait behind it.
class StoreWorker {
 public:
  StoreWorker(Inbox& inbox, std::unique_ptr<Database> database, const std::vector<RecordLayout>& layouts,
              RejectBudget& rejects, const ReplySettings& replies, Confirm confirm = {});
  ~StoreWorker();  // stores what was handed over before it returns
  StoreWorker(const StoreWorker&) = delete;
  StoreWorker& operator=(const StoreWorker&) = delete;

  void hand_over(ReceivedTransfer transfer);

 private:
  // A row waiting for the database. Past the memory budget a verified one
  // keeps no lines and records (light), which are cut again from its file.
  struct Pending {
    TransferRow row;
    std::string summary;  // the log line, without the transfer number
    std::string reason;   // a rejected transfer's: what was wrong
    std::shared_ptr<ReplyLine> reply_to;
    uint64_t connection = 0;
    uint64_t bytes = 0;   // the lines' and records' bytes in the budget
    bool light = false;
    ReceivedTransfer transfer;  // light ones: what cuts the row again, without content
  };
  void reply(const Pending& pending, int64_t transfer_id);
  enum class Kept { Yes, NoRoom, No };
  void run();
  bool admit(const ReceivedTransfer& transfer);
  void take(ReceivedTransfer& transfer);
  Kept keep(ReceivedTransfer& transfer, std::string& error);
  bool keep_held();
  void hold(ReceivedTransfer& transfer, const std::string& why);
  bool record_pending();
  bool make_whole(Pending& pending);
  void tell(uint64_t connection, const std::string& line) const;

  Inbox& inbox_;
  std::unique_ptr<Database> database_;
  const std::vector<RecordLayout>& layouts_;
  RejectBudget& rejects_;
  const ReplySettings& replies_;
  Confirm confirm_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<ReceivedTransfer> queue_;
  bool stopping_ = false;
  bool failing_ = false;                // the database failed; reported once until it works again
  std::deque<Pending> pending_;         // store thread only
  std::deque<ReceivedTransfer> held_;   // store thread only: verified, waiting for room in the inbox
  std::thread thread_;
};

// Transfers of different sources are stored side by side, one worker per
// database connection; all of one source go to the same worker, in order, so
// that a duplicate always finds the transfer it repeats.
class TransferStore {
 public:
  TransferStore(Inbox& inbox, std::vector<std::unique_ptr<Database>> connections,
                const std::vector<RecordLayout>& layouts, ReplySettings replies = {}, Confirm confirm = {});
  ~TransferStore();  // stores what was handed over, then logs the rejected transfers counted
  void hand_over(ReceivedTransfer transfer);

 private:
  RejectBudget rejects_;
  ReplySettings replies_;
  std::vector<std::unique_ptr<StoreWorker>> workers_;
};

}  // namespace collect

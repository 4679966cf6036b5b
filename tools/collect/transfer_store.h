#pragma once
// Where a whole transfer goes: into the inbox first (a file that is whole or
// absent), then into the database in one transaction, then one log line.
// The store runs on a thread of its own, so that no source waits for the
// disk or the database; a database that fails is tried again every few
// seconds with the transfers kept in the inbox meanwhile, in their order.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collect/database.h"
#include "collect/inbox.h"
#include "collect/record_layout.h"
#include "collect/reject_budget.h"
#include "host/transfer_reader.h"

namespace collect {

struct ReceivedTransfer {
  std::string source;
  std::string content;
  host::TransferOutcome outcome;
  std::string why_incomplete;  // for a broken-off transfer: what broke it off
  std::chrono::system_clock::time_point at;
};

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
// transfers kept in the inbox but not yet recorded, in their order.
class StoreWorker {
 public:
  StoreWorker(Inbox& inbox, std::unique_ptr<Database> database, const std::vector<RecordLayout>& layouts,
              RejectBudget& rejects);
  ~StoreWorker();  // stores what was handed over before it returns
  StoreWorker(const StoreWorker&) = delete;
  StoreWorker& operator=(const StoreWorker&) = delete;

  void hand_over(ReceivedTransfer transfer);

 private:
  struct Pending {
    TransferRow row;
    std::string summary;  // the log line, without the transfer number
    std::string reason;   // a rejected transfer's: what was wrong
  };
  void run();
  bool admit(const ReceivedTransfer& transfer);
  void keep(ReceivedTransfer& transfer);
  bool record_pending();

  Inbox& inbox_;
  std::unique_ptr<Database> database_;
  const std::vector<RecordLayout>& layouts_;
  RejectBudget& rejects_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<ReceivedTransfer> queue_;
  bool stopping_ = false;
  bool failing_ = false;         // the database failed; reported once until it works again
  std::deque<Pending> pending_;  // store thread only
  std::thread thread_;
};

// Transfers of different sources are stored side by side, one worker per
// database connection; all of one source go to the same worker, in order, so
// that a duplicate always finds the transfer it repeats.
class TransferStore {
 public:
  TransferStore(Inbox& inbox, std::vector<std::unique_ptr<Database>> connections,
                const std::vector<RecordLayout>& layouts);
  ~TransferStore();  // stores what was handed over, then logs the rejected transfers counted
  void hand_over(ReceivedTransfer transfer);

 private:
  RejectBudget rejects_;
  std::vector<std::unique_ptr<StoreWorker>> workers_;
};

}  // namespace collect

/*
 * Turns received transfers into inbox files, database rows, log lines and answers to their
 * senders. TransferStore picks a worker by source, and hand_over only queues under the mutex; the
 * worker's thread does the slow work without it. There a transfer passes admit, then keep, which
 * writes the file and appends a row to pending_, and record_pending empties that list front first.
 * A verified transfer that finds no room waits in held_ instead. Both lists belong to the worker
 * thread alone and are retried on each round of run, which is how order within a source survives
 * failures.
 */
#include "collect/transfer_store.h"

#include <openssl/evp.h>

#include <ctime>

#include "collect/line_text.h"
#include "host/file_access.h"
#include "collect/log.h"
#include "collect/metrics.h"

namespace collect {

namespace {

constexpr std::chrono::seconds kDatabaseRetry{5};
constexpr std::chrono::seconds kInboxRetry{2};
constexpr size_t kMisfitsReported = 3;  // lines not fitting a layout named in the log, per transfer

}  // namespace

std::string sha256_hex(std::string_view content) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  // Two digits for each byte, high half first: 0xA7 becomes "a7".
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

std::string utc_text(std::chrono::system_clock::time_point at, bool for_file) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[40];
  // The file form has whole seconds and no colons, so two transfers within one second get the same
  // text. The other form appends milliseconds where strftime stopped: ".123Z" and its terminator
  // take 6 of the 8 bytes allowed.
  if (for_file) std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  else std::snprintf(text + std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts), 8, ".%03dZ",
                     static_cast<int>(millis));
  return text;
}

namespace {

const char* status_of(host::TransferStatus status) {
  switch (status) {
    case host::TransferStatus::Verified: return "ok";
    case host::TransferStatus::ChecksumMismatch: return "checksum";
    case host::TransferStatus::Incomplete: return "incomplete";
  }
  // Reached only by a value outside the enumeration, which then counts as rejected.
  return "incomplete";
}

}  // namespace

TransferStore::TransferStore(Inbox& inbox, std::vector<std::unique_ptr<Database>> connections,
                             const std::vector<RecordLayout>& layouts, ReplySettings replies, Confirm confirm)
    : replies_(std::move(replies)) {
  // The workers keep references to rejects_ and replies_, so both must be built before the first
  // worker starts and outlive the last one.
  for (std::unique_ptr<Database>& connection : connections)
    workers_.push_back(
        std::make_unique<StoreWorker>(inbox, std::move(connection), layouts, rejects_, replies_, confirm));
}

TransferStore::~TransferStore() {
  // Joining the workers comes first: they may still count rejected transfers while they drain
  // their queues, and the final report must include those.
  workers_.clear();
  for (const std::string& line : rejects_.ended(RejectBudget::Clock::now(), true)) log_warning(line);
}

void TransferStore::hand_over(ReceivedTransfer transfer) {
  // The same source gives the same hash and so the same worker, which keeps its transfers in
  // order. At least one connection is required, as the remainder is taken by the number of
  // workers.
  const size_t worker = std::hash<std::string>{}(transfer.source) % workers_.size();
  workers_[worker]->hand_over(std::move(transfer));
}

// The thread starts in the initializer list. It may use every other member at once because thread_
// is declared last and therefore initialized last.
StoreWorker::StoreWorker(Inbox& inbox, std::unique_ptr<Database> database, const std::vector<RecordLayout>& layouts,
                         RejectBudget& rejects, const ReplySettings& replies, Confirm confirm)
    : inbox_(inbox), database_(std::move(database)), layouts_(layouts), rejects_(rejects), replies_(replies),
      confirm_(std::move(confirm)), thread_([this] { run(); }) {}

StoreWorker::~StoreWorker() {
  {
    // Set under the mutex so that the change cannot fall between the worker's check of its
    // condition and its going to sleep, where the wake-up would be lost.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void StoreWorker::hand_over(ReceivedTransfer transfer) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(transfer));
  }
  wake_.notify_one();
}

void StoreWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    const auto ready = [this] { return stopping_ || !queue_.empty(); };
    // Until a transfer comes, or the next try of the database, or the end of
    // a minute whose rejected transfers were counted.
    std::optional<std::chrono::nanoseconds> wait;
    // The shortest of the deadlines that apply wins: with rows pending and transfers held, the
    // wait is 2 s, not 5. A new arrival ends the wait early, and the round it starts retries the
    // older work too.
    if (!pending_.empty()) wait = kDatabaseRetry;
    if (!held_.empty()) wait = wait ? std::min<std::chrono::nanoseconds>(*wait, kInboxRetry) : kInboxRetry;
    if (const auto report = rejects_.next_report()) {
      // A report already due gives zero instead of a negative wait.
      const auto left = std::max<std::chrono::nanoseconds>(*report - RejectBudget::Clock::now(), {});
      wait = wait ? std::min(*wait, left) : left;
    }
    if (wait) wake_.wait_for(lock, *wait, ready);
    else wake_.wait(lock, ready);
    // Read together with the queue under the lock. If stopping is set later, during the unlocked
    // work, this round does not end the thread; the next one starts without waiting and makes a
    // last attempt at what is left.
    const bool stopping = stopping_;
    std::deque<ReceivedTransfer> arrived;
    arrived.swap(queue_);
    // Files, database and replies are handled unlocked, so hand_over waits for none of them.
    lock.unlock();
    // Held transfers are older than the arrivals, so they get the first chance at the inbox.
    keep_held();
    for (ReceivedTransfer& transfer : arrived) take(transfer);
    const bool all_recorded = record_pending();
    for (const std::string& line : rejects_.ended(RejectBudget::Clock::now())) log_warning(line);
    lock.lock();
    // The queue is checked again because something may have been handed over while the lock was
    // released.
    if (stopping && queue_.empty()) {
      if (!all_recorded) log_error(std::to_string(pending_.size()) + " transfers stay in the inbox without a record");
      if (!held_.empty())
        log_error(std::to_string(held_.size()) + " verified transfers held in memory are lost: the inbox had no room");
      return;
    }
  }
}

// Verified transfers always; rejected ones within their sender's budget.
bool StoreWorker::admit(const ReceivedTransfer& transfer) {
  if (transfer.outcome.status == host::TransferStatus::Verified) return true;
  std::vector<std::string> notices;
  // Notices are logged whether or not the transfer is admitted.
  const bool kept = rejects_.admit(transfer.source, transfer.at, transfer.outcome.bytes, notices);
  for (const std::string& notice : notices) log_warning(notice);
  if (!kept) metrics().rate_held(transfer.source);
  return kept;
}

void StoreWorker::tell(uint64_t connection, const std::string& line) const {
  if (connection != 0 && confirm_) confirm_(connection, line);
}

void StoreWorker::take(ReceivedTransfer& transfer) {
  if (!admit(transfer)) return tell(transfer.connection, "refused rejected past its source's 10 of a minute");
  const bool verified = transfer.outcome.status == host::TransferStatus::Verified;
  // Even if there is room by now, a verified transfer may not overtake those held. Rejected ones
  // skip this and go straight to the inbox.
  if (verified && !held_.empty()) return hold(transfer, "behind transfers held for room in the inbox");
  std::string error;
  if (keep(transfer, error) == Kept::NoRoom) hold(transfer, error);
}

StoreWorker::Kept StoreWorker::keep(ReceivedTransfer& transfer, std::string& error) {
  const bool verified = transfer.outcome.status == host::TransferStatus::Verified;
  const std::string folder = verified ? folder_for_source(transfer.source) : kRejectedFolder;
  bool no_room = false;
  const std::optional<std::string> file = inbox_.keep(folder, verified ? transfer.source : "", transfer.content,
                                                      utc_text(transfer.at, true), error, &no_room);
  // Only a verified transfer is reported as NoRoom, which makes the caller hold it or leave it
  // held. A rejected one is refused below for lack of room like for any other failure.
  if (!file && verified && no_room) return Kept::NoRoom;
  if (!file) {
    log_error(transfer.source + ": " + std::to_string(transfer.content.size()) + " bytes refused: " + error);
    if (verified) metrics().overload("transfer_refused");
    tell(transfer.connection, "refused " + error);
    return Kept::No;
  }
  Pending pending;
  std::vector<std::string> misfits;
  pending.row = transfer_row(transfer, *file, layouts_, pending.summary, misfits);
  pending.connection = transfer.connection;
  if (transfer.outcome.status == host::TransferStatus::ChecksumMismatch)
    pending.reason = "the trailer says '" + transfer.outcome.checksum_text + "', the content sums to " +
                     std::to_string(pending.row.checksum);
  else if (transfer.outcome.status == host::TransferStatus::Incomplete)
    pending.reason = transfer.why_incomplete;
  // Only verified transfers take the way back along, so a rejected one gets no reply file.
  if (verified) pending.reply_to = std::move(transfer.reply_to);
  for (const std::string& misfit : misfits) log_warning(misfit);
  // Counts the text of lines and values only. A rejected transfer has neither, so its count is 0.
  for (const std::string& line : pending.row.lines) pending.bytes += line.size();
  for (const TypedRecords& records : pending.row.records)
    for (const auto& record : records.rows)
      for (const std::string& value : record.second) pending.bytes += value.size();
  if (memory_budget().may_hold(pending.bytes)) {
    memory_budget().keep_row(pending.bytes);
  } else {
    // A light row keeps its file name, status and sums but frees its text by swapping. Source,
    // outcome and time are saved because make_whole needs them to build the row again. With bytes
    // at 0, the later drop_row takes nothing off the budget, matching that nothing was added here.
    pending.light = true;
    pending.bytes = 0;
    std::vector<std::string>().swap(pending.row.lines);
    std::vector<TypedRecords>().swap(pending.row.records);
    pending.transfer.source = transfer.source;
    pending.transfer.outcome = transfer.outcome;
    pending.transfer.at = transfer.at;
  }
  pending_.push_back(std::move(pending));
  return Kept::Yes;
}

// Within half the memory budget; past it the transfer is refused, and said so.
void StoreWorker::hold(ReceivedTransfer& transfer, const std::string& why) {
  // The share's figure, not the content's size, is what hold and the matching release in keep_held
  // both use.
  const uint64_t bytes = transfer.share.bytes();
  if (!memory_budget().may_hold(bytes)) {
    log_error(transfer.source + ": " + std::to_string(transfer.content.size()) + " bytes refused: " + why + "; " +
              std::to_string(memory_budget().held()) + " bytes are held in memory already");
    metrics().overload("transfer_refused");
    return tell(transfer.connection, "refused " + why);
  }
  // Only the first held transfer is logged, so a full disk does not fill the log; the metric
  // counts each one.
  if (held_.empty())
    log_error(transfer.source + ": " + std::to_string(transfer.content.size()) + " bytes held in memory: " + why +
              "; trying again every " + std::to_string(kInboxRetry.count()) + " s");
  metrics().overload("inbox_full");
  memory_budget().hold(bytes);
  held_.push_back(std::move(transfer));
}

// In order; false while the first still finds no room.
bool StoreWorker::keep_held() {
  while (!held_.empty()) {
    std::string error;
    const uint64_t bytes = held_.front().share.bytes();
    // Anything but NoRoom removes the transfer from the list: it was either kept or refused for
    // another reason, and keep has already logged a refusal.
    if (keep(held_.front(), error) == Kept::NoRoom) return false;
    memory_budget().release(bytes);
    held_.pop_front();
    if (held_.empty()) log_event("the inbox has room again: the transfers held in memory are kept");
  }
  return true;
}

TransferRow transfer_row(const ReceivedTransfer& transfer, const std::string& file,
                         const std::vector<RecordLayout>& layouts, std::string& summary,
                         std::vector<std::string>& misfits) {
  TransferRow row;
  row.source = transfer.source;
  row.received_at = utc_text(transfer.at, false);
  row.bytes = transfer.outcome.bytes;
  row.checksum = transfer.outcome.checksum;
  row.sha256 = sha256_hex(transfer.content);
  row.status = status_of(transfer.outcome.status);
  row.file = file;
  summary = transfer.source + ": " + std::to_string(row.bytes) + " bytes";
  if (transfer.outcome.status == host::TransferStatus::ChecksumMismatch) {
    summary += ", checksum mismatch (the trailer says '" + transfer.outcome.checksum_text + "', the content sums to " +
               std::to_string(row.checksum) + "), kept as " + file;
    // Rejected transfers return before any cutting, so their rows carry no lines or records and
    // nothing of them is imported.
    return row;
  }
  if (transfer.outcome.status == host::TransferStatus::Incomplete) {
    summary += ", incomplete (" + transfer.why_incomplete + "), kept as " + file;
    return row;
  }
  const std::vector<std::string_view> lines = split_lines(transfer.content);
  row.lines.reserve(lines.size());
  for (const std::string_view line : lines) row.lines.push_back(utf8_from_cp437(line));
  summary += ", " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") + ", checksum verified";
  for (const RecordLayout& layout : layouts) {
    TypedRecords records;
    // Points into the caller's layouts, which must outlive the row.
    records.layout = &layout;
    size_t not_fitting = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string why;
      // Cut from the original bytes, one per character, and converted afterwards. In UTF-8 an
      // accented letter takes two bytes or more and would shift the columns behind it.
      std::optional<std::vector<std::string>> values = cut_record_line(layout, std::string(lines[i]), why);
      if (values) {
        for (std::string& value : *values) value = utf8_from_cp437(value);
        records.rows.emplace_back(static_cast<int>(i + 1), std::move(*values));
      } else if (++not_fitting <= kMisfitsReported) {
        misfits.push_back(transfer.source + ": line " + std::to_string(i + 1) + " does not fit table " +
                          std::to_string(layout.table) + ": " + why + "; kept in lines only");
      }
    }
    // The summary gives the full number while the log names the first few: 5 misfits make 3
    // messages and "5 not fitting".
    if (not_fitting > 0)
      summary += ", " + std::to_string(not_fitting) + " not fitting table " + std::to_string(layout.table);
    row.records.push_back(std::move(records));
  }
  return row;
}

void log_recorded(const std::string& summary, const Recorded& recorded, bool verified) {
  std::string line = summary + ", transfer " + std::to_string(recorded.id);
  if (recorded.duplicate_of)
    line += ", duplicate of transfer " + std::to_string(*recorded.duplicate_of) + ": lines not imported again";
  // A rejected transfer is a warning, so that journalctl -p warning shows it.
  log_line(verified ? Priority::Info : Priority::Warning, line);
}

// A light row's lines and records, cut again from its file; false when the file is gone.
bool StoreWorker::make_whole(Pending& pending) {
  if (!pending.light) return true;
  // The inbox file is the only copy of a light row's text.
  const std::optional<std::string> content = host::read_file(inbox_.directory() + "/" + pending.row.file);
  if (!content) return false;
  pending.transfer.content = *content;
  // Summary and misfits are thrown away, as keep has already taken the summary and logged the
  // misfits. So it does not matter that the reason for an incomplete transfer was not saved.
  std::string summary;
  std::vector<std::string> misfits;
  pending.row = transfer_row(pending.transfer, pending.row.file, layouts_, summary, misfits);
  std::string().swap(pending.transfer.content);
  // From here on the row stays whole, so a failed attempt at the database does not read the file
  // again.
  pending.light = false;
  return true;
}

// In order; the first that fails stays first for the next attempt.
bool StoreWorker::record_pending() {
  while (!pending_.empty()) {
    Pending& next = pending_.front();
    std::string error;
    if (!make_whole(next)) {
      log_error(next.row.source + ": " + next.row.file + " is gone from the inbox before it was recorded");
      // Dropped without touching the budget, since only a light row can get here and its count is
      // 0.
      pending_.pop_front();
      continue;
    }
    const std::optional<Recorded> recorded = database_->record(next.row, error);
    if (!recorded) {
      // Receives failing_ before it is set, so the first failure can be told from its repetitions.
      metrics().database_failed(error, failing_);
      if (!failing_)
        log_error(next.row.source + ": kept as " + next.row.file + " but not recorded: " + error +
                  "; trying again every " + std::to_string(kDatabaseRetry.count()) + " s");
      failing_ = true;
      // Whole in the inbox, they are recorded at the latest at the next start.
      for (Pending& kept : pending_) tell(kept.connection, "kept " + kept.row.file), kept.connection = 0;
      return false;
    }
    if (failing_) log_event("the database records again"), metrics().database_works();
    // A duplicate counts under its own status and with 0 lines, because its lines were not
    // imported again.
    metrics().recorded(next.row.source, recorded->duplicate_of ? "duplicate" : next.row.status, next.row.bytes,
                       recorded->duplicate_of ? 0 : next.row.lines.size(), next.row.received_at, next.reason);
    failing_ = false;
    log_recorded(next.summary, *recorded, next.row.status == "ok");
    // Silent when an earlier failed attempt already answered "kept" and cleared the connection, so
    // a sender gets one answer, not two.
    tell(next.connection, (next.row.status == "ok" ? "recorded " : "rejected ") + std::to_string(recorded->id));
    memory_budget().drop_row(next.bytes);
    // Comes after recording because the reply's row needs the transfer's number, and before
    // pop_front because next refers to the front element.
    reply(next, recorded->id);
    pending_.pop_front();
  }
  return true;
}

// The transfer is recorded whatever becomes of its reply; a reply that the
// database refuses is in the log only.
void StoreWorker::reply(const Pending& pending, int64_t transfer_id) {
  if (!pending.reply_to) return;
  const std::string file = reply_file_for(replies_, pending.row.source);
  // No reply file applies to this source, so nothing is sent or recorded.
  if (file.empty()) return;
  std::string summary;
  ReplyRow row = send_reply(*pending.reply_to, file, replies_.stall, summary);
  row.transfer_id = transfer_id;
  summary = pending.row.source + ": " + summary + " after transfer " + std::to_string(transfer_id);
  std::string error;
  // Tried once only; unlike a transfer, a reply's row is not queued for another attempt.
  const std::optional<int64_t> id = database_->record_reply(row, error);
  if (!id) return log_error(summary + "; not recorded: " + error);
  if (row.status == "sent") log_event(summary + ", reply " + std::to_string(*id));
  else log_warning(summary + ", reply " + std::to_string(*id));
}

}  // namespace collect

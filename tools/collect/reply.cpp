/*
 * Chooses the reply file for a source and sends it framed over a ReplyLine, turning what happened
 * into a ReplyRow and a log line. A file that cannot be read or carried ends before anything is
 * sent; otherwise the outcome of the send decides the status.
 */
#include "collect/reply.h"

#include "collect/transfer_store.h"
#include "host/file_access.h"
#include "host/wire_format.h"

namespace collect {

std::string reply_file_for(const ReplySettings& settings, const std::string& source) {
  const size_t prefix = settings.prefix.empty() ? 0 : settings.prefix.size() + 1;  // "NAME:"
  // The min keeps substr from throwing when the source is shorter than the prefix. With the prefix
  // "office", "office:line1" gives "line1".
  const std::string own = source.substr(std::min(source.size(), prefix));
  std::string common;
  for (const ReplyChoice& choice : settings.choices) {
    // The general choice is only remembered, so a specific one later in the list still wins; of
    // several general ones the last counts.
    if (choice.source.empty()) common = choice.file;
    else if (choice.source == source || choice.source == own) return choice.file;
  }
  return common;
}

ReplyRow send_reply(ReplyLine& line, const std::string& file, std::chrono::milliseconds stall, std::string& summary) {
  ReplyRow row;
  row.file = file;
  row.sent_at = utc_text(std::chrono::system_clock::now(), false);
  const std::optional<std::string> content = host::read_file(file);
  if (!content || host::find_uncarried_byte(*content) != std::string::npos) {
    row.status = "unreadable";
    row.sha256 = content ? sha256_hex(*content) : "";
    row.bytes = content ? content->size() : 0;
    summary = "reply " + file + (content ? " holds a byte the line cannot carry" : " cannot be read") + ", not sent";
    return row;
  }
  row.bytes = content->size();
  row.sha256 = sha256_hex(*content);
  const std::string frame = host::wire_frame(*content, true);
  const ReplyLine::Outcome outcome = line.send(frame, stall);
  // This counts bytes of the frame, not of the file, so it is to be compared with the frame's size
  // rather than with row.bytes.
  row.taken = outcome.taken;
  row.status = outcome.why.empty() ? "sent" : "incomplete";
  summary = "reply " + file + ", " + std::to_string(row.bytes) + " bytes";
  if (outcome.why.empty()) summary += ", sent";
  else summary += ": " + outcome.why + " after " + std::to_string(outcome.taken) + " of " +
                  std::to_string(frame.size()) + " bytes";
  return row;
}

}  // namespace collect

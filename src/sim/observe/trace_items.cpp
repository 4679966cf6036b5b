/*
 * Words file events, keys and scans as the short items of a trace line. file_event_text() tells
 * one event, failed or not, while FileRun sums successful reads or writes of one file into a
 * single item. A caller asks continues() before add(), and can_start() before start(); text() only
 * reads the sums.
 */
#include "sim/observe/trace_items.h"

#include <cstdio>
#include <cstring>

#include "sim/key_names.h"
#include "language/source_writer.h"

namespace {

std::string bytes(int64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// A negative offset stands for no position to tell and adds nothing.
std::string at(int64_t offset) { return offset < 0 ? "" : " at " + std::to_string(offset); }

// A write that came up short has failed even with error 0; a short read has not.
bool failed(const FileEvent& e) {
  return e.refused || e.error != 0 || (e.action == FileAction::Write && e.count < e.requested);
}

std::string failure(const FileEvent& e) {
  // The reasons are tried in the order failed() tests them, so the last wording is left for a
  // short write, such as "only 10 of 40 bytes written".
  const std::string head = std::string("cannot ") + file_action_verb(e.action) + " " + e.name + ": ";
  if (e.refused) return head + "not a file name of the disk";
  if (e.error != 0) return head + std::strerror(e.error);
  return head + "only " + std::to_string(e.count) + " of " + bytes(e.requested) + " written";
}

}  // namespace

std::string file_event_text(const FileEvent& e) {
  if (failed(e)) return failure(e);
  const std::string name = e.name;
  switch (e.action) {
    case FileAction::Open: return "open " + name + " " + bytes(e.count) + (e.writing ? " to write" : "");
    case FileAction::Create: return e.count == 0 ? "create " + name : "append " + name + " " + bytes(e.count);
    case FileAction::Read: return "read " + name + " " + bytes(e.count) + at(e.offset);
    case FileAction::Write: return "write " + name + " " + bytes(e.count) + at(e.offset);
    case FileAction::Commit: return "commit " + name;
    case FileAction::Truncate: return "truncate " + name + " to " + bytes(e.count);
    case FileAction::Delete: return "delete " + name + " " + bytes(e.count);
    case FileAction::Rename: return "replace " + name;
  }
  return "use " + name;
}

bool FileRun::can_start(const FileEvent& e) {
  return (e.action == FileAction::Read || e.action == FileAction::Write) && !failed(e);
}

bool FileRun::continues(const FileEvent& e) const {
  // With events at 0 the action and name are left over from a run already told, so they must not
  // match.
  return events > 0 && can_start(e) && e.action == action && name == e.name;
}

void FileRun::start(const FileEvent& e, int64_t table_record_length) {
  record_length = table_record_length;
  action = e.action;
  name = e.name;
  bytes = 0;
  first_offset = e.offset;
  // The sums are cleared first because add() counts this event as the first.
  events = 0;
  add(e);
}

void FileRun::add(const FileEvent& e) {
  bytes += e.count;
  ++events;
}

std::string FileRun::text() const {
  const std::string verb = action == FileAction::Read ? "read " : "write ";
  std::string text = verb + name + " " + ::bytes(bytes) + at(first_offset);
  if (events > 1) text += " in " + std::to_string(events) + (action == FileAction::Read ? " reads" : " writes");
  // Only a move of exactly one whole record gets a number, counted from 1: offset 80 with length
  // 40 gives 80 / 40 + 1 = 3.
  if (record_length > 0 && first_offset >= 0 && first_offset % record_length == 0 && bytes == record_length)
    text += " (record " + std::to_string(first_offset / record_length + 1) + ")";
  return text;
}

std::string key_text(uint8_t key) {
  // A key with a script name is told by it, even if its code is printable.
  if (const auto name = script_key_name(key)) return "key " + *name;
  if (key >= 0x20 && key < 0x7F) return "key " + language::string_literal(std::string(1, static_cast<char>(key)));
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02x", key);
  return std::string("key ") + hex;
}

std::string scan_text(const char* code, uint8_t symbology) {
  return "scan " + language::string_literal(code) + " " + std::to_string(symbology);
}

/*
 * Turns one snapshot of the collector's counts into text, either in Prometheus's exposition format
 * or as a JSON object. Both forms only read the snapshot and build a string from start to end, so
 * the order of the appends is the order of the output. They share the count of rejected transfers,
 * but each has its own escaping and its own form of time: seconds since 1970 for Prometheus, UTC
 * text for JSON.
 */
#include "collect/status_report.h"

#include <cstdio>
#include <ctime>

#include "collect/json_text.h"
#include "collect/log.h"

namespace collect {

namespace {

using Time = std::chrono::system_clock::time_point;

// Each source gets a series for each of these, in this order; a status not listed here would get
// none.
constexpr const char* kStatuses[] = {"ok", "duplicate", "checksum", "incomplete"};

// A label value: the log's escaping of odd bytes, then the format's own.
std::string label(const std::string& value) {
  std::string out;
  // The escaping here comes after log_text, so that a backslash in its result is doubled as well:
  // C:\in becomes C:\\in. A bare quote would end the label value early.
  for (const char c : log_text(value)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

double seconds_of(Time at) { return std::chrono::duration<double>(at.time_since_epoch()).count(); }

// Fixed notation with three decimals keeps a time readable to the millisecond: 1700000000.5 gives
// "1700000000.500", not a rounded exponent form.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// Goes before the samples of its metric, once for each name. The help text is written unescaped,
// so it must hold no line break or backslash.
void family(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// One sample per source, its value picked by the function passed in. That is a plain pointer, so a
// lambda given here must capture nothing. With no sources the two heading lines still appear.
void per_source(std::string& out, const MetricsSnapshot& counts, const char* name, const char* type, const char* help,
                uint64_t (*value)(const SourceCounts&)) {
  family(out, name, type, help);
  for (const auto& [source, c] : counts.sources)
    out += std::string(name) + "{source=\"" + label(source) + "\"} " + std::to_string(value(c)) + "\n";
}

// A status the source never had counts as zero: 10 ok, 2 checksum and no incomplete give 2.
// Transfers in rate_held are not added here; both reports show them as a number of their own.
uint64_t rejected_of(const SourceCounts& c) {
  uint64_t n = 0;
  for (const char* status : {"checksum", "incomplete"}) {
    const auto found = c.transfers.find(status);
    if (found != c.transfers.end()) n += found->second;
  }
  return n;
}

std::string utc_text(Time at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm parts{};
  // The caller's own buffer is filled, where gmtime would share a static one between threads.
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace

// The format wants all samples of a metric together under its heading, so the sources are walked
// again for each metric rather than once for all of them.
std::string prometheus_text(const MetricsSnapshot& counts, const std::string& version) {
  std::string out;
  family(out, "dctool_collect_build_info", "gauge", "The collector's version, as a label.");
  // The value is a constant 1; what matters is the label.
  out += "dctool_collect_build_info{version=\"" + label(version) + "\"} 1\n";
  family(out, "dctool_collect_start_time_seconds", "gauge", "When the collector started, in seconds since 1970.");
  out += "dctool_collect_start_time_seconds " + number(seconds_of(counts.started)) + "\n";
  family(out, "dctool_collect_transfers_total", "counter", "Transfers recorded, by source and status.");
  for (const auto& [source, c] : counts.sources)
    for (const char* status : kStatuses) {
      // A status without an entry is written as 0, so that a counter exists before its first
      // event. A source with 7 ok transfers and nothing else gives 7 and three zeros.
      const auto found = c.transfers.find(status);
      out += "dctool_collect_transfers_total{source=\"" + label(source) + "\",status=\"" + status + "\"} " +
             std::to_string(found == c.transfers.end() ? 0 : found->second) + "\n";
    }
  per_source(out, counts, "dctool_collect_received_bytes_total", "counter", "Bytes of the transfers recorded.",
             [](const SourceCounts& c) { return c.bytes; });
  per_source(out, counts, "dctool_collect_lines_total", "counter", "Lines recorded (duplicates add none).",
             [](const SourceCounts& c) { return c.lines; });
  per_source(out, counts, "dctool_collect_rejected_transfers_total", "counter",
             "Transfers kept as rejected: checksum mismatch or incomplete.", rejected_of);
  per_source(out, counts, "dctool_collect_rate_held_transfers_total", "counter",
             "Rejected transfers past a source's limit of a minute: counted, not kept.",
             [](const SourceCounts& c) { return c.rate_held; });
  family(out, "dctool_collect_last_transfer_timestamp_seconds", "gauge",
         "When the last transfer of a source was recorded, in seconds since 1970.");
  for (const auto& [source, c] : counts.sources)
    out += "dctool_collect_last_transfer_timestamp_seconds{source=\"" + label(source) + "\"} " +
           number(seconds_of(c.last_transfer)) + "\n";
  family(out, "dctool_collect_replies_total", "counter", "Replies sent to terminals.");
  out += "dctool_collect_replies_total " + std::to_string(counts.replies) + "\n";
  family(out, "dctool_collect_database_errors_total", "counter", "Attempts to record a transfer that failed.");
  out += "dctool_collect_database_errors_total " + std::to_string(counts.database_errors) + "\n";
  family(out, "dctool_collect_database_retries_total", "counter", "Attempts to record made while the database failed.");
  out += "dctool_collect_database_retries_total " + std::to_string(counts.database_retries) + "\n";
  family(out, "dctool_collect_database_up", "gauge", "1 while the database records, 0 while it fails.");
  // The flag tells of failure and the metric of health, hence the reversed values.
  out += std::string("dctool_collect_database_up ") + (counts.database_failing ? "0" : "1") + "\n";
  family(out, "dctool_collect_open_connections", "gauge", "TCP connections of terminals open now.");
  out += "dctool_collect_open_connections " + std::to_string(counts.open_connections) + "\n";
  family(out, "dctool_collect_overload_events_total", "counter",
         "What the collector did to stay within its limits, by event.");
  // The series follow the fixed list, not the map, so an event that has not happened yet shows 0.
  // Its name goes in without label(), so it must need no escaping.
  for (const char* event : kOverloadEvents) {
    const auto found = counts.overload.find(event);
    out += std::string("dctool_collect_overload_events_total{event=\"") + event + "\"} " +
           std::to_string(found == counts.overload.end() ? 0 : found->second) + "\n";
  }
  family(out, "dctool_collect_buffered_bytes", "gauge", "Bytes of transfers held in memory now.");
  out += "dctool_collect_buffered_bytes " + std::to_string(counts.buffered_bytes) + "\n";
  family(out, "dctool_collect_held_transfers", "gauge", "Verified transfers waiting in memory for room in the inbox.");
  out += "dctool_collect_held_transfers " + std::to_string(counts.held_transfers) + "\n";
  return out;
}

std::string status_json(const MetricsSnapshot& counts, const std::string& version) {
  // Read once, so that "now" and "today" describe the same moment even around midnight.
  const Time now = std::chrono::system_clock::now();
  // json_string brings the quotes around its value, so none are added here; numbers go in bare.
  std::string out = "{\"version\":" + json_string(version) + ",\"now\":" + json_string(utc_text(now)) +
                    ",\"today\":" + json_string(local_date(now)) + ",\"database\":{\"state\":" +
                    json_string(counts.database_failing ? "failing" : "ok") +
                    ",\"error\":" + json_string(counts.database_error) +
                    ",\"errors\":" + std::to_string(counts.database_errors) +
                    ",\"retries\":" + std::to_string(counts.database_retries) +
                    "},\"connections\":" + std::to_string(counts.open_connections) + ",\"sources\":[";
  bool first = true;
  for (const auto& [source, c] : counts.sources) {
    // Sums every status in the map, so "rejected" is a part of "transfers" and not an addition to
    // it: 7 ok, 2 duplicate and 1 checksum give 10 transfers, 1 of them rejected.
    uint64_t total = 0;
    for (const auto& [status, n] : c.transfers) total += n;
    out += std::string(first ? "" : ",") + "{\"name\":" + json_string(source) +
           ",\"last_transfer\":" + json_string(utc_text(c.last_transfer)) +
           ",\"last_status\":" + json_string(c.last_status) + ",\"today\":" + std::to_string(c.today_count) +
           ",\"transfers\":" + std::to_string(total) + ",\"rejected\":" + std::to_string(rejected_of(c)) +
           ",\"rate_held\":" + std::to_string(c.rate_held) + ",\"bytes\":" + std::to_string(c.bytes) +
           ",\"lines\":" + std::to_string(c.lines) + "}";
    first = false;
  }
  out += "],\"rejected\":[";
  // Set again for the second array, which would otherwise open with a comma once any source had
  // been written.
  first = true;
  // Walked from the back, so the note at the end of the list comes first in the output.
  for (auto note = counts.rejected.rbegin(); note != counts.rejected.rend(); ++note) {
    out += std::string(first ? "" : ",") + "{\"source\":" + json_string(note->source) +
           ",\"received_at\":" + json_string(note->received_at) + ",\"status\":" + json_string(note->status) +
           ",\"reason\":" + json_string(note->reason) + "}";
    first = false;
  }
  return out + "]}";
}

}  // namespace collect

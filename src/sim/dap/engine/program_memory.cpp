/*
 * Answers the editor's disassembly and memory requests from the program area. For instructions it
 * disassembles the whole area to text, parses that text back into rows of offset, instruction and
 * bytes, and picks a window of rows. Raw reads take the bytes directly and encode them as base64.
 * Nothing is kept between calls, so each answer shows the area as it is at that moment.
 */
#include "sim/dap/engine/program_memory.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/program_area.h"
#include "language/disassembler.h"
#include "sim/observe/source_map.h"

using nlohmann::json;

namespace program_memory {
namespace {

struct Row {
  uint32_t offset;
  std::string text;
  std::string bytes;
};

// The disassembler's listing of the program area with offsets: its lines end
// in "; 0014  0C".
std::vector<Row> listing() {
  const language::Bytes bytes(ProgramImage.program, ProgramImage.program + kProgramCapacity);
  language::DisassemblyOptions options;
  options.addresses = true;
  const std::string text = language::disassemble(bytes, options);
  std::vector<Row> rows;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t mark = line.rfind("; ");
    // Lines without the mark, or with only blanks before it, hold no instruction and give no row.
    if (mark == std::string::npos || line.find_first_not_of(' ') == mark) continue;
    // "; 24 0018  06 00 ...": the offset in decimal and in hex, then the bytes.
    unsigned offset = 0, hex = 0;
    int used = 0;
    // The same offset must appear in both notations, as in 24 and 0018, which tells a listing line
    // from other text after a semicolon. %n stores where the bytes begin and is not counted in the
    // result, hence 2.
    if (std::sscanf(line.c_str() + mark + 2, " %u %x%n", &offset, &hex, &used) != 2 || offset != hex) continue;
    std::string instruction = line.substr(0, mark);
    while (!instruction.empty() && instruction.back() == ' ') instruction.pop_back();
    const size_t first = instruction.find_first_not_of(' ');
    instruction = first == std::string::npos ? "" : instruction.substr(first);
    std::string code = line.substr(mark + 2 + static_cast<size_t>(used));
    const size_t begin = code.find_first_not_of(' ');
    rows.push_back({offset, instruction, begin == std::string::npos ? "" : code.substr(begin)});
  }
  return rows;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const uint8_t* data, size_t count) {
  std::string out;
  // Three bytes make 24 bits and four characters. A missing second or third byte counts as zero
  // and its character becomes '=': the single byte 0x41 gives "QQ==".
  for (size_t i = 0; i < count; i += 3) {
    const uint32_t n = (static_cast<uint32_t>(data[i]) << 16) | (i + 1 < count ? data[i + 1] << 8 : 0) |
                       (i + 2 < count ? data[i + 2] : 0);
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += i + 1 < count ? kBase64[(n >> 6) & 63] : '=';
    out += i + 2 < count ? kBase64[n & 63] : '=';
  }
  return out;
}

}  // namespace

std::string reference(uint32_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", offset);
  return text;
}

std::optional<long> parse_reference(const std::string& text) {
  char* end = nullptr;
  // Base 0 takes "0x0012" as hex, "18" as decimal and a leading 0 as octal. Characters left after
  // the number make the reference invalid.
  const long value = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end != 0 || value < 0 || value > 0xFFFFFF) return std::nullopt;
  return value;
}

json disassemble(long address, long instruction_offset, long count, const SourceMap& map) {
  const std::vector<Row> rows = listing();
  // Stops at the last row that begins at or before the address, so an address in the middle of a
  // command finds that command.
  long index = 0;
  while (index + 1 < static_cast<long>(rows.size()) && rows[static_cast<size_t>(index + 1)].offset <= address) ++index;
  index += instruction_offset;
  json list = json::array();
  // The cap bounds the size of the answer; a count of zero or less gives an empty list.
  count = std::min(count, 10000L);
  for (long i = 0; i < count; ++i, ++index) {
    // Rows outside the listing are filled in rather than skipped, so that the editor gets as many
    // as it asked for and its positions stay aligned. Those before the start carry address 0,
    // those after the end the capacity.
    if (index < 0 || index >= static_cast<long>(rows.size())) {
      list.push_back({{"address", reference(index < 0 ? 0 : kProgramCapacity)}, {"instruction", ""},
                      {"presentationHint", "invalid"}});
      continue;
    }
    const Row& row = rows[static_cast<size_t>(index)];
    json item = {{"address", reference(row.offset)}, {"instruction", row.text}, {"instructionBytes", row.bytes}};
    if (const int line = map.line_of(row.offset); line > 0) {
      item["line"] = line;
      item["location"] = {{"path", map.path()}};
    }
    list.push_back(std::move(item));
  }
  return {{"instructions", list}};
}

json read(long address, long count) {
  if (address < 0 || address >= static_cast<long>(kProgramCapacity)) count = 0;
  // The count is cut at the end of the area. An address outside it has already set the count to
  // zero, and the pointer below then stays at the start of the area.
  count = std::max(0L, std::min(count, static_cast<long>(kProgramCapacity) - address));
  json body = {{"address", reference(static_cast<uint32_t>(address))}, {"data", base64(ProgramImage.program + (count ? address : 0), static_cast<size_t>(count))}};
  if (count == 0) body["unreadableBytes"] = 0;
  return body;
}

}  // namespace program_memory
